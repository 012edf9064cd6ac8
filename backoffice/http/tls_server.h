#pragma once

// A TLS listening socket that does each handshake itself and hands over only encrypted
// connections. Clients that connect and then say nothing must not keep others out:
//  - a handshake not done within handshakeTimeoutMs is dropped;
//  - an address has at most maxPerAddress handshakes under way, all addresses together
//    maxTotal: a new connection past either bound takes the place of the oldest one of its
//    own address, or else of a connection that has sent nothing yet (before one whose
//    handshake has begun), of the address with the most under way, the oldest: newcomers
//    are always accepted, and a client that starts its handshake at once, alone on its
//    address, is the last to go;
//  - handshakes under way never count as connections waiting to be taken, so accepting
//    never pauses for them.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

class QSslSocket;

namespace kavenori::backoffice {

struct HandshakeLimits {
    int timeoutMs = 5000;
    int maxPerAddress = 8;
    int maxTotal = 128;
};

class TlsServer : public QTcpServer {
public:
    TlsServer(const QSslConfiguration& configuration, const HandshakeLimits& limits);

protected:
    void incomingConnection(qintptr handle) override;

private:
    struct Handshake {
        QSslSocket* socket;
        QHostAddress address;
        bool talking; // the client has begun its handshake
    };
    void makeRoomFor(const QHostAddress& address);
    void forget(QSslSocket* socket);
    void drop(QSslSocket* socket);

    QSslConfiguration _configuration;
    HandshakeLimits _limits;
    QList<Handshake> _underWay; // oldest first
};

} // namespace kavenori::backoffice
