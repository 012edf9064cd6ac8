/*
 * Attaches a byte counter to each connection as the server takes it, before any other code holds
 * the socket. The counter starts again whenever an answer is written, so it measures one request
 * at a time on a connection that stays open; past the limit it answers, closes and discards the
 * rest.
 */
#include "backoffice/request_size_watch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace kavenori::backoffice {

namespace {

// Room for the request line and the headers on top of the body.
constexpr qint64 headerAllowance = 64 * 1024;

QByteArray tooLargeAnswer() {
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("message"),
                                                       QStringLiteral("Le corps de la requête"
                                                                      " est trop volumineux.")}})
                                .toJson(QJsonDocument::Compact);
    // Content-Length counts the UTF-8 bytes of the body, where an accented letter takes two.
    return "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
           "Connection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Counts what arrives between two answers; connected before QHttpServer's own reader,
// so it sees each chunk first.
class RequestSizeWatch : public QObject {
public:
    // The socket is the parent, so the watch lives exactly as long as the pointer it keeps.
    RequestSizeWatch(QTcpSocket* socket, qint64 limit)
        : QObject(socket), _socket(socket), _limit(limit) {
        connect(socket, &QIODevice::readyRead, this, &RequestSizeWatch::received);
        connect(socket, &QIODevice::bytesWritten, this, [this] { _receivedBytes = 0; });
    }

private:
    // bytesAvailable() is all that is unread, so the count relies on the server's reader emptying
    // the socket after each signal. The flag is set before writing, so the answer goes out once,
    // and disconnectFromHost() still sends what is pending.
    void received() {
        if (!_cutOff) {
            _receivedBytes += _socket->bytesAvailable();
            if (_receivedBytes <= _limit)
                return;
            _cutOff = true;
            _socket->write(tooLargeAnswer());
            _socket->disconnectFromHost();
        }
        // Swallowed, so the server never parses the rest.
        _socket->readAll();
    }

    QTcpSocket* _socket;
    qint64 _limit;
    qint64 _receivedBytes = 0;
    bool _cutOff = false;
};

template <typename Server> class WatchedServer final : public Server {
public:
    explicit WatchedServer(qint64 limit) : _limit(limit) {}

    // Slots run in the order they were connected, and the server first sees the socket when this
    // returns.
    QTcpSocket* nextPendingConnection() override {
        QTcpSocket* socket = Server::nextPendingConnection();
        if (socket)
            new RequestSizeWatch(socket, _limit);
        return socket;
    }

private:
    qint64 _limit;
};

} // namespace

QTcpServer* newWatchedServer(qint64 maxBodyBytes, const std::optional<QSslConfiguration>& tls) {
    // A maximum of 8 MiB, for example, cuts off past 8,388,608 + 65,536 = 8,454,144 bytes.
    const qint64 limit = maxBodyBytes + headerAllowance;
    if (!tls)
        return new WatchedServer<QTcpServer>(limit);
    auto* server = new WatchedServer<QSslServer>(limit);
    server->setSslConfiguration(*tls);
    return server;
}

} // namespace kavenori::backoffice
