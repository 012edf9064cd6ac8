/*
 * Plays the server side of HTTP over loopback sockets. Bytes from a connection gather in a buffer
 * of its own until read() can cut a whole request from them. The request is recorded, announced
 * and put to the script, whose answer is written to the socket in one or more timed pieces. When
 * the script gives no answer, the socket waits in a queue for release().
 */
#include "scripted_server.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace kavenori::testing {

// A body that does not parse as a JSON object, an empty one included, gives an empty object.
QJsonObject RecordedRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

ScriptedAnswer ScriptedAnswer::json(int status, const QJsonObject& object) {
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// Changes a copy, as streamed() does, so the two can be chained and the answer they start from can
// be used again.
ScriptedAnswer ScriptedAnswer::after(std::chrono::milliseconds wait) const {
    ScriptedAnswer later = *this;
    later.delay = wait;
    return later;
}

ScriptedAnswer ScriptedAnswer::streamed(int parts, std::chrono::milliseconds between) const {
    ScriptedAnswer slow = *this;
    slow.pieces = parts;
    slow.gap = between;
    return slow;
}

ScriptedAnswer ScriptedAnswer::data(const QJsonObject& payload) {
    return json(200, QJsonObject{{QStringLiteral("data"), payload}});
}

ScriptedServer::ScriptedServer(Script script, QObject* parent)
    : QObject(parent), _script(std::move(script)) {
    // Port 0 lets the system pick a free port, which baseUrl() then reports, so servers running
    // side by side do not compete for one.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                _buffers.remove(socket);
                _held.removeAll(socket);
                socket->deleteLater();
            });
        }
    });
}

ScriptedServer::~ScriptedServer() {
    // The connections close with the server: nothing may call back into a half-gone object.
    for (QTcpSocket* socket : _server.findChildren<QTcpSocket*>())
        socket->disconnect(this);
}

QString ScriptedServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(_server.serverPort());
}

QList<RecordedRequest> ScriptedServer::requestsTo(const QString& pathEnd) const {
    QList<RecordedRequest> found;
    for (const RecordedRequest& request : _requests) {
        if (request.path.endsWith(pathEnd))
            found.append(request);
    }
    return found;
}

void ScriptedServer::read(QTcpSocket* socket) {
    QByteArray& buffer = _buffers[socket];
    buffer += socket->readAll();
    while (true) {
        // The blank line ends the headers. Until it has come, the bytes stay in the buffer for the
        // next readyRead.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        const QUrl url(QString::fromUtf8(requestLine.value(1)));
        request.path = url.path();
        request.query = QUrlQuery(url);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Only the first colon divides name from value, so a Host value keeps the colon before
            // its port. Splitting at the line feed leaves a carriage return on the line, which
            // trimmed() takes off.
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            request.headers.insert(name, lines.at(i).mid(colon + 1).trimmed());
            if (name == "content-length")
                length = lines.at(i).mid(colon + 1).trimmed().toLongLong();
        }
        // The 4 is the length of the blank-line separator. With the headers ending at 100 and a
        // body of 20, the request is whole at 124 bytes; with fewer, the buffer is left as it is
        // and the headers are parsed again when more arrives.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        // Recorded before the signal and the script, so both already find this request in
        // requests().
        _requests.append(request);
        emit requestReceived();
        if (const std::optional<ScriptedAnswer> scripted = _script(request))
            answer(socket, *scripted);
        else
            _held.append(socket);
    }
}

// Held requests are answered in the order they came; with none held, the call does nothing.
void ScriptedServer::release(const ScriptedAnswer& scripted) {
    if (!_held.isEmpty())
        answer(_held.takeFirst(), scripted);
}

void ScriptedServer::answer(QTcpSocket* socket, const ScriptedAnswer& scripted) {
    if (scripted.delay.count() > 0) {
        // The copy has no delay, so the timer's call goes on to write instead of waiting again.
        ScriptedAnswer now = scripted;
        now.delay = {};
        // The socket is the timer's context: an answer to a closed connection is never sent.
        QTimer::singleShot(scripted.delay, socket, [socket, now] { answer(socket, now); });
        return;
    }
    if (scripted.status == 0) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(scripted.status) + " Scripted\r\n";
    head += "Content-Type: application/json\r\n";
    head += "Content-Length: " + QByteArray::number(scripted.body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    QList<QByteArray> pieces;
    // The added 1 keeps the count within the parts asked for: 10 bytes in 3 parts give a size of 4
    // and pieces of 4, 4 and 2. A short body can give fewer: 2 bytes in 2 parts make one piece.
    const qsizetype pieceSize = scripted.body.size() / std::max(1, scripted.pieces) + 1;
    for (qsizetype at = 0; at < scripted.body.size(); at += pieceSize)
        pieces.append(scripted.body.mid(at, pieceSize));
    // An empty body still needs one piece to carry the head.
    if (pieces.isEmpty())
        pieces.append(QByteArray());
    pieces.first().prepend(head);
    writePieces(socket, pieces, scripted.gap);
}

// Writes one piece and leaves the rest to a timer bound to the socket, so the chain ends if the
// socket is destroyed. The list must not be empty on entry.
void ScriptedServer::writePieces(QTcpSocket* socket, QList<QByteArray> pieces,
                                 std::chrono::milliseconds gap) {
    socket->write(pieces.takeFirst());
    if (!pieces.isEmpty())
        QTimer::singleShot(gap, socket,
                           [socket, pieces, gap] { writePieces(socket, pieces, gap); });
}

} // namespace kavenori::testing
