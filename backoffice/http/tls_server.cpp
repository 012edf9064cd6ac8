/*
 * Takes raw connections, runs the TLS handshake on each and queues a socket as pending only once
 * it is encrypted. Until then the socket has an entry in _underWay, which forget removes on
 * success and drop removes when the handshake fails, runs late or gives way to a newcomer. Entries
 * are appended, so list order is age order, and the choice of whom to drop relies on that.
 */
#include "backoffice/http/tls_server.h"

#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace kavenori::backoffice {

TlsServer::TlsServer(const QSslConfiguration& configuration, const HandshakeLimits& limits)
    : _configuration(configuration), _limits(limits) {}

void TlsServer::incomingConnection(qintptr handle) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QHostAddress address = socket->peerAddress();
    // Comes before the append, so the newcomer cannot be the one dropped.
    makeRoomFor(address);
    _underWay.append({socket, address, false});
    socket->setSslConfiguration(_configuration);
    // The handshake starts with the client's first bytes, which must open one.
    connect(socket, &QIODevice::readyRead, this, [this, socket] {
        // peek leaves the byte in the buffer, where the handshake still needs it.
        constexpr char clientHello = 0x16;
        char first = 0;
        if (socket->peek(&first, 1) != 1 || first != clientHello)
            return drop(socket);
        disconnect(socket, &QIODevice::readyRead, this, nullptr);
        for (Handshake& handshake : _underWay)
            if (handshake.socket == socket)
                handshake.talking = true;
        socket->startServerEncryption();
    });
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        // The handlers are cut before the socket is handed over; otherwise its later close would
        // reach drop and delete it under its new user.
        forget(socket);
        socket->disconnect(this);
        addPendingConnection(socket);
    });
    // A failed, abandoned or overdue handshake: the socket goes.
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { drop(socket); });
    QTimer::singleShot(_limits.timeoutMs, socket, [this, socket] {
        if (!socket->isEncrypted())
            drop(socket);
    });
}

void TlsServer::makeRoomFor(const QHostAddress& address) {
    const auto oldest = [this](const auto& condition) {
        return std::find_if(_underWay.begin(), _underWay.end(), condition)->socket;
    };
    QHash<QHostAddress, int> perAddress;
    for (const Handshake& handshake : std::as_const(_underWay))
        ++perAddress[handshake.address];
    if (perAddress.value(address) >= _limits.maxPerAddress)
        return drop(
            oldest([&](const Handshake& handshake) { return handshake.address == address; }));
    if (_underWay.size() < _limits.maxTotal)
        return;
    // Who gives way: a connection that has not said a word before one whose handshake is
    // under way; then one of the address with the most under way; then the oldest.
    const bool anySilent =
        std::any_of(_underWay.begin(), _underWay.end(),
                    [](const Handshake& handshake) { return !handshake.talking; });
    const Handshake* victim = nullptr;
    // The strict > keeps the earlier entry on a tie. With silent entries A, B, B, the first B
    // (count 2) replaces A (count 1) and the second B does not replace the first.
    for (const Handshake& handshake : std::as_const(_underWay))
        if ((!anySilent || !handshake.talking) &&
            (!victim || perAddress.value(handshake.address) > perAddress.value(victim->address)))
            victim = &handshake;
    drop(victim->socket);
}

void TlsServer::forget(QSslSocket* socket) {
    _underWay.removeIf([socket](const Handshake& handshake) { return handshake.socket == socket; });
}

// Disconnecting comes before abort, whose disconnected signal would otherwise call drop again.
// deleteLater is needed because drop can run inside one of the socket's own signals.
void TlsServer::drop(QSslSocket* socket) {
    forget(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace kavenori::backoffice
