#include "backoffice/http/connection_watch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace kavenori::backoffice {

namespace {

// Room for the request line and the headers.
constexpr qsizetype maxHeadBytes = 64 * 1024;
// After answering a refused request, what is still read and thrown away so that the
// client sees the answer: at most this much, and until it has been quiet this long.
constexpr qint64 maxDrainBytes = 64 * 1024 * 1024;
constexpr int quietBeforeCloseMs = 2000;

const QString watchName = QStringLiteral("kavenori-connection-watch");

QByteArray answerBytes(int status, const QByteArray& reason, const QString& message) {
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("message"), message}})
                                .toJson(QJsonDocument::Compact);
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
           "Connection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

struct Head {
    QByteArray method, path;
    std::optional<qint64> contentLength; // none when unreadable or given twice differently
    bool chunked = false;
};

Head readHead(const QByteArray& head) {
    Head result;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    result.method = requestLine.value(0);
    result.path = requestLine.value(1).split('?').value(0);
    result.contentLength = 0;
    bool lengthSeen = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "transfer-encoding") {
            result.chunked = true;
        } else if (name == "content-length") {
            bool number = false;
            const qint64 length = value.toLongLong(&number);
            const bool digits =
                !value.isEmpty() && std::all_of(value.begin(), value.end(),
                                                [](char c) { return c >= '0' && c <= '9'; });
            if (!number || !digits || (lengthSeen && length != *result.contentLength)) {
                result.contentLength = std::nullopt;
                return result;
            }
            lengthSeen = true;
            result.contentLength = length;
        }
    }
    return result;
}

// One connection's requests as they arrive; connected before QHttpServer's reader, so
// it sees each chunk first.
class ConnectionWatch : public QObject {
public:
    ConnectionWatch(QTcpSocket* socket, const ConnectionLimits& limits, RefusalReport report)
        : QObject(socket), _socket(socket), _limits(limits), _report(std::move(report)),
          _client(socket->peerAddress().toString()) {
        setObjectName(watchName);
        _clock.setSingleShot(true);
        connect(&_clock, &QTimer::timeout, this, &ConnectionWatch::timedOut);
        connect(socket, &QIODevice::readyRead, this, &ConnectionWatch::received);
        startIdleClock();
    }

    void answered() {
        _owedAnswers = std::max(0, _owedAnswers - 1);
        if (_owedAnswers == 0 && _state == State::Idle)
            startIdleClock();
    }

private:
    enum class State { Idle, Head, Body, Refused };

    void startIdleClock() { _clock.start(_limits.idleTimeoutMs); }

    void received() {
        if (_state == State::Refused)
            return drain();
        const QByteArray chunk = _socket->peek(_socket->bytesAvailable());
        qsizetype at = 0;
        while (at < chunk.size() && _state != State::Refused) {
            if (_state == State::Idle) {
                _state = State::Head;
                _clock.start(_limits.requestTimeoutMs);
            }
            if (_state == State::Head)
                at = readHeadBytes(chunk, at);
            else
                at = readBodyBytes(chunk, at);
        }
    }

    qsizetype readHeadBytes(const QByteArray& chunk, qsizetype at) {
        const qsizetype before = _head.size();
        _head.append(chunk.mid(at, maxHeadBytes + 4 - before));
        const qsizetype end = _head.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
        if (end < 0) {
            if (_head.size() > maxHeadBytes)
                refuse(431, "Request Header Fields Too Large",
                       QStringLiteral("En-têtes de requête trop volumineux."), -1);
            return chunk.size();
        }
        const qsizetype used = end + 4 - before;
        const Head head = readHead(_head.left(end));
        _head.clear();
        _method = head.method;
        _path = head.path;
        if (head.chunked)
            refuse(411, "Length Required",
                   QStringLiteral("Indiquez la longueur du corps (Content-Length) : l'envoi par"
                                  " morceaux n'est pas pris en charge."),
                   -1);
        else if (!head.contentLength)
            refuse(400, "Bad Request", QStringLiteral("Longueur de corps illisible."), -1);
        else if (const qint64 limit = _limits.bodyLimits.value(_path, _limits.maxBodyBytes);
                 *head.contentLength > limit)
            refuse(
                413, "Payload Too Large",
                QStringLiteral("Le corps de la requête dépasse la limite de %1 octets.").arg(limit),
                *head.contentLength - (chunk.size() - at - used));
        else
            bodyExpected(*head.contentLength);
        return at + used;
    }

    qsizetype readBodyBytes(const QByteArray& chunk, qsizetype at) {
        const qint64 taken = std::min<qint64>(_bodyLeft, chunk.size() - at);
        bodyExpected(_bodyLeft - taken);
        return at + qsizetype(taken);
    }

    void bodyExpected(qint64 left) {
        _bodyLeft = left;
        _state = State::Body;
        if (left > 0)
            return;
        // The whole request is in: QHttpServer hands it to a route, which owes an answer.
        _state = State::Idle;
        ++_owedAnswers;
        _clock.stop();
    }

    // Answers the current request itself and closes the connection once the client has
    // sent what it announced (`drainBytes`, or -1 for "until it goes quiet").
    void refuse(int status, const QByteArray& reason, const QString& message, qint64 drainBytes) {
        _state = State::Refused;
        _drainLeft = drainBytes < 0 ? maxDrainBytes : std::min(drainBytes, maxDrainBytes);
        _untilQuiet = drainBytes < 0;
        if (_report)
            _report(_client, _method, _path, status);
        // QHttpServer reads no more of this connection; what it kept is thrown away.
        disconnect(_socket, &QIODevice::readyRead, nullptr, nullptr);
        connect(_socket, &QIODevice::readyRead, this, &ConnectionWatch::drain);
        if (_socket->isTransactionStarted())
            _socket->rollbackTransaction();
        _socket->write(answerBytes(status, reason, message));
        _socket->readAll();
        _clock.start(_untilQuiet ? quietBeforeCloseMs : _limits.requestTimeoutMs);
        if (_drainLeft <= 0 && !_untilQuiet)
            _socket->disconnectFromHost();
    }

    void drain() {
        const qint64 read = _socket->read(_socket->bytesAvailable()).size();
        _drainLeft -= read;
        if (_drainLeft <= 0) {
            _socket->disconnectFromHost();
            return;
        }
        if (_untilQuiet)
            _clock.start(quietBeforeCloseMs);
    }

    void timedOut() {
        if (_state == State::Head || _state == State::Body) {
            _socket->write(
                answerBytes(408, "Request Timeout",
                            QStringLiteral("Requête incomplète après %1 s : connexion fermée.")
                                .arg(_limits.requestTimeoutMs / 1000.0)));
            if (_report)
                _report(_client, _method, _path, 408);
        }
        _socket->disconnectFromHost();
    }

    QTcpSocket* _socket;
    ConnectionLimits _limits;
    RefusalReport _report;
    QString _client;
    QTimer _clock;
    State _state = State::Idle;
    QByteArray _head;
    QByteArray _method, _path;
    qint64 _bodyLeft = 0;
    qint64 _drainLeft = 0;
    bool _untilQuiet = false;
    int _owedAnswers = 0;
};

template <typename Server> class WatchedServer final : public Server {
public:
    WatchedServer(const ConnectionLimits& limits, RefusalReport report)
        : _limits(limits), _report(std::move(report)) {}

    QTcpSocket* nextPendingConnection() override {
        QTcpSocket* socket = Server::nextPendingConnection();
        if (socket)
            new ConnectionWatch(socket, _limits, _report);
        return socket;
    }

private:
    ConnectionLimits _limits;
    RefusalReport _report;
};

} // namespace

QTcpServer* newWatchedServer(const ConnectionLimits& limits, RefusalReport report,
                             const std::optional<QSslConfiguration>& tls) {
    if (!tls)
        return new WatchedServer<QTcpServer>(limits, std::move(report));
    auto* server = new WatchedServer<QSslServer>(limits, std::move(report));
    server->setSslConfiguration(*tls);
    return server;
}

void connectionAnswered(QTcpSocket* socket) {
    if (auto* watch = dynamic_cast<ConnectionWatch*>(
            socket->findChild<QObject*>(watchName, Qt::FindDirectChildrenOnly)))
        watch->answered();
}

} // namespace kavenori::backoffice
