/*
 * Follows the requests on each connection by peeking at the bytes before QHttpServer reads them,
 * and takes the connection over when a limit is broken. Each socket gets one watch as its child,
 * which goes from Idle to Head to Body and back for each request, or to Refused, which it never
 * leaves. A single timer serves as idle, request and drain clock, so its meaning depends on the
 * state. The watches of one server share a tally of large bodies, reserved when a head is accepted
 * and released through connectionAnswered or when the connection ends. connectionAnswered must
 * therefore be called once for each answer a route sends.
 */
#include "backoffice/http/connection_watch.h"

#include "backoffice/http/reply_language.h"
#include "backoffice/http/tls_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kavenori::backoffice {

namespace {

// Room for the request line and the headers.
constexpr qsizetype maxHeadBytes = 64 * 1024;
// After answering a refused request, what is still read and thrown away so that the
// client sees the answer: at most this much, and until it has been quiet this long.
constexpr qint64 maxDrainBytes = 64 * 1024 * 1024;
constexpr int quietBeforeCloseMs = 2000;
// Bodies up to this size are not counted against the bound of bodies in flight.
constexpr qint64 smallBodyBytes = 64 * 1024;

// The name under which connectionAnswered finds the watch among the socket's direct children.
const QString watchName = QStringLiteral("kavenori-connection-watch");

// Writes the whole answer by hand, since it goes straight to the socket. Content-Length counts the
// bytes of the encoded JSON, not the characters of the message, which differ for accented and
// Arabic text.
QByteArray answerBytes(int status, const QByteArray& reason, const QString& message) {
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("message"), message}})
                                .toJson(QJsonDocument::Compact);
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n" +
           (status == 503 ? "Retry-After: 1\r\n" : "") +
           "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

// What the limits need from a request head. A request without Content-Length counts as having a
// body of 0 bytes, and a Transfer-Encoding header sets `chunked` whatever its value.
struct Head {
    QByteArray method, path;
    QByteArray acceptLanguage;
    std::optional<qint64> contentLength; // none when unreadable or given twice differently
    bool chunked = false;
};

// Where the head ends: the offset just past the empty line that ends it, from `from` on;
// none yet. Lines end in CR LF or, as HTTP parsers accept, a bare LF.
std::optional<qsizetype> headEnd(const QByteArray& bytes, qsizetype from) {
    // In "GET / HTTP/1.1\r\n\r\n" the first LF is at 15; a CR at 16 and a LF at 17 follow, so the
    // head ends at 18. The size checks keep the look-ahead inside what has arrived so far.
    for (qsizetype i = bytes.indexOf('\n', from); i >= 0; i = bytes.indexOf('\n', i + 1)) {
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            return i + 2;
        if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n')
            return i + 3;
    }
    return std::nullopt;
}

// Splitting at LF leaves a CR on each line, which trimmed() removes. value(n) gives an empty array
// for a missing part, so a malformed request line yields an empty method or path rather than an
// index out of range.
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
        if (name == "accept-language") {
            result.acceptLanguage = value;
        } else if (name == "transfer-encoding") {
            result.chunked = true;
        } else if (name == "content-length") {
            bool number = false;
            const qint64 length = value.toLongLong(&number);
            // toLongLong alone would accept a sign, as in "+5" or "-5"; only plain digits pass
            // here. A number too large for 64 bits fails through `number`.
            const bool digits =
                !value.isEmpty() && std::all_of(value.begin(), value.end(),
                                                [](char c) { return c >= '0' && c <= '9'; });
            // The same length given twice is accepted, while 5 followed by 6 is not. `lengthSeen`
            // keeps the first header from being compared with the initial 0.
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

// The large bodies a server's connections are receiving or working on, as announced.
// Event thread only.
class BodiesInFlight {
public:
    explicit BodiesInFlight(qint64 maxBytes) : _maxBytes(maxBytes) {}
    // The bytes counted for the body (0 for a small one); none when there is no room.
    std::optional<qint64> reserve(qint64 bytes) {
        if (bytes <= smallBodyBytes)
            return 0;
        // A body may fill the bound exactly: with a bound of 1000000 and 900000 counted, 100000
        // more fit and 100001 do not. Nothing is counted on refusal, so there is nothing to
        // release.
        if (_bytes + bytes > _maxBytes)
            return std::nullopt;
        _bytes += bytes;
        return bytes;
    }
    // Takes what reserve returned, not the announced length: a small body was counted as 0 and
    // must give back 0.
    void release(qint64 bytes) { _bytes -= bytes; }

private:
    qint64 _maxBytes;
    qint64 _bytes = 0;
};

// One connection's requests as they arrive; connected before QHttpServer's reader, so
// it sees each chunk first.
class ConnectionWatch : public QObject {
public:
    ConnectionWatch(QTcpSocket* socket, const ConnectionLimits& limits, RefusalReport report,
                    std::shared_ptr<BodiesInFlight> bodies)
        : QObject(socket), _socket(socket), _limits(limits), _report(std::move(report)),
          _bodies(std::move(bodies)), _client(socket->peerAddress().toString()) {
        setObjectName(watchName);
        _clock.setSingleShot(true);
        connect(&_clock, &QTimer::timeout, this, &ConnectionWatch::timedOut);
        connect(socket, &QIODevice::readyRead, this, &ConnectionWatch::received);
        // The socket object can live on after the connection has ended; its bytes are given back
        // at once rather than at destruction.
        connect(socket, &QAbstractSocket::disconnected, this, &ConnectionWatch::releaseBodies);
        // A client that connects and sends nothing is thus closed after the idle limit.
        startIdleClock();
    }

    ~ConnectionWatch() override { releaseBodies(); }

    void answered() {
        // Stays at 0 if more answers are reported than requests were counted.
        _owedAnswers = std::max(0, _owedAnswers - 1);
        // The body of the request answered first is no longer held.
        if (!_reserved.isEmpty())
            _bodies->release(_reserved.takeFirst());
        // The clock is shared: starting it during Head or Body would replace the request's time
        // limit, and during Refused the drain's.
        if (_owedAnswers == 0 && _state == State::Idle)
            startIdleClock();
    }

private:
    // Idle means that no request is partly read; routes may still be working on earlier ones,
    // which _owedAnswers tells.
    enum class State { Idle, Head, Body, Refused };

    void releaseBodies() {
        for (const qint64 bytes : std::as_const(_reserved))
            _bodies->release(bytes);
        // The disconnection and the destructor both come here; the emptied list keeps the second
        // call from releasing the same bytes again.
        _reserved.clear();
    }

    void startIdleClock() { _clock.start(_limits.idleTimeoutMs); }

    void received() {
        if (_state == State::Refused)
            return drain();
        // Peeking leaves the bytes for the reader connected after this slot. All available bytes
        // are taken as new here, so that reader must have consumed the earlier ones before the
        // next readyRead.
        const QByteArray chunk = _socket->peek(_socket->bytesAvailable());
        qsizetype at = 0;
        // One chunk may hold the end of a request and the start of others, so the loop runs until
        // the chunk is used up or a request is refused.
        while (at < chunk.size() && _state != State::Refused) {
            if (_state == State::Idle) {
                _state = State::Head;
                // Started at the first byte of the head and not restarted by later ones: the limit
                // covers head and body together, however slowly they trickle in.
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
        // The buffer never grows past maxHeadBytes + 4, whatever the chunk's size. The 4 extra
        // bytes let 65536 bytes of headers followed by CR LF CR LF still be recognised as
        // complete.
        _head.append(chunk.mid(at, maxHeadBytes + 4 - before));
        // The empty line may be split between chunks. If the last one ended in LF CR, the LF that
        // completes it comes first in this one, so the search starts two bytes back.
        const std::optional<qsizetype> end = headEnd(_head, std::max<qsizetype>(0, before - 2));
        if (!end) {
            if (_head.size() > maxHeadBytes)
                refuse(431, "Request Header Fields Too Large",
                       say(u"En-têtes de requête trop volumineux.", u"ترويسات الطلب كبيرة جدًا.",
                           u"Request headers too large."),
                       -1);
            return chunk.size();
        }
        // The part of this chunk that belongs to the head; chunk.size() - at - used bytes of body
        // may already follow it. With `at` 0, a chunk of 1500 bytes, a head of 500 and an
        // announced length of 1000000, a refusal has 999000 bytes still to drain.
        const qsizetype used = *end - before;
        const Head head = readHead(_head.left(*end));
        _head.clear();
        _method = head.method;
        _path = head.path;
        _language = replyLanguageOf(head.acceptLanguage);
        const ReplyLanguageScope language(_language);
        // The reservation comes last, so a request refused for another reason has counted nothing
        // against the shared bound.
        if (head.chunked)
            refuse(
                411, "Length Required",
                say(u"Indiquez la longueur du corps (Content-Length) : l'envoi par morceaux n'est "
                    u"pas pris en charge.",
                    u"حدّد طول الجسم (Content-Length): الإرسال على دفعات غير مدعوم.",
                    u"Give the body's length (Content-Length): chunked sending is not supported."),
                -1);
        else if (!head.contentLength)
            refuse(400, "Bad Request",
                   say(u"Longueur de corps illisible.", u"طول الجسم غير مقروء.",
                       u"Unreadable body length."),
                   -1);
        else if (const qint64 limit = _limits.bodyLimits.value(_path, _limits.maxBodyBytes);
                 *head.contentLength > limit)
            refuse(413, "Payload Too Large",
                   say(u"Le corps de la requête dépasse la limite de %1 octets.",
                       u"جسم الطلب يتجاوز الحد البالغ %1 بايت.",
                       u"The request body exceeds the limit of %1 bytes.")
                       .arg(limit),
                   *head.contentLength - (chunk.size() - at - used));
        else if (const std::optional<qint64> reserved = _bodies->reserve(*head.contentLength);
                 !reserved)
            refuse(503, "Service Unavailable",
                   say(u"Le serveur reçoit trop de données : réessayez dans un instant.",
                       u"يتلقى الخادم بيانات كثيرة: أعد المحاولة بعد لحظة.",
                       u"The server is receiving too much data: try again in a moment."),
                   *head.contentLength - (chunk.size() - at - used));
        else {
            // A small body adds a 0: the list needs one entry per accepted request for answered()
            // to release the right one.
            _reserved.append(*reserved);
            bodyExpected(*head.contentLength);
        }
        return at + used;
    }

    qsizetype readBodyBytes(const QByteArray& chunk, qsizetype at) {
        // Bytes past the body belong to the next request: with 100 left and 300 available, 100 are
        // taken and the next head starts right after them.
        const qint64 taken = std::min<qint64>(_bodyLeft, chunk.size() - at);
        bodyExpected(_bodyLeft - taken);
        return at + qsizetype(taken);
    }

    // Called with the full length after the head and with the remainder after each piece. A
    // request without a body passes straight through to Idle, so State::Body always has bytes left
    // and the loop in received() advances.
    void bodyExpected(qint64 left) {
        _bodyLeft = left;
        _state = State::Body;
        if (left > 0)
            return;
        // The whole request is in: QHttpServer hands it to a route, which owes an answer.
        _state = State::Idle;
        ++_owedAnswers;
        // No limit runs while the route works; the idle clock starts again in answered().
        _clock.stop();
    }

    // Answers the current request itself and closes the connection once the client has
    // sent what it announced (`drainBytes`, or -1 for "until it goes quiet").
    void refuse(int status, const QByteArray& reason, const QString& message, qint64 drainBytes) {
        // Set first: it ends the loop in received() and keeps answered() from restarting the idle
        // clock during the drain.
        _state = State::Refused;
        // The announced remainder is capped too, so a client announcing gigabytes is cut off after
        // 64 MiB.
        _drainLeft = drainBytes < 0 ? maxDrainBytes : std::min(drainBytes, maxDrainBytes);
        _untilQuiet = drainBytes < 0;
        if (_report)
            _report(_client, _method, _path, status);
        // QHttpServer reads no more of this connection; what it kept is thrown away.
        disconnect(_socket, &QIODevice::readyRead, nullptr, nullptr);
        connect(_socket, &QIODevice::readyRead, this, &ConnectionWatch::drain);
        // Bytes read inside a transaction stay buffered in the socket; rolling back makes them
        // readable again so that readAll() below can discard them.
        if (_socket->isTransactionStarted())
            _socket->rollbackTransaction();
        _socket->write(answerBytes(status, reason, message));
        _socket->readAll();
        // With a known length, one request time limit covers the whole drain. Otherwise drain()
        // restarts the short clock at each arrival.
        _clock.start(_untilQuiet ? quietBeforeCloseMs : _limits.requestTimeoutMs);
        // The body had already arrived in full, so no further readyRead may come to trigger the
        // close. disconnectFromHost() still sends the pending answer first.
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

    // Serves all three uses of the clock. Only a partly read request gets a 408: an idle
    // connection has nothing to answer, and a refused one already has its answer.
    void timedOut() {
        const ReplyLanguageScope language(_language);
        if (_state == State::Head || _state == State::Body) {
            _socket->write(answerBytes(408, "Request Timeout",
                                       say(u"Requête incomplète après %1 s : connexion fermée.",
                                           u"طلب غير مكتمل بعد %1 ثانية: أُغلق الاتصال.",
                                           u"Request incomplete after %1 s: connection closed.")
                                           .arg(_limits.requestTimeoutMs / 1000.0)));
            if (_report)
                _report(_client, _method, _path, 408);
        }
        _socket->disconnectFromHost();
    }

    // The watch's parent, which deletes it, so no ownership is held here.
    QTcpSocket* _socket;
    ConnectionLimits _limits;
    RefusalReport _report;
    std::shared_ptr<BodiesInFlight> _bodies;
    QList<qint64> _reserved; // per request read and not answered yet, in order
    QString _client;
    QTimer _clock;
    State _state = State::Idle;
    QByteArray _head;
    QByteArray _method, _path;
    ReplyLanguage _language = ReplyLanguage::French; // of the last head read
    qint64 _bodyLeft = 0;
    qint64 _drainLeft = 0;
    bool _untilQuiet = false;
    // Requests read whole and not reported answered yet; more than one when the client sends
    // ahead.
    int _owedAnswers = 0;
};

// Works over both the plain and the TLS server, since it only overrides the virtual call through
// which connections are handed out.
template <typename Server> class WatchedServer final : public Server {
public:
    template <typename... ServerArguments>
    WatchedServer(const ConnectionLimits& limits, RefusalReport report,
                  ServerArguments&&... arguments)
        : Server(std::forward<ServerArguments>(arguments)...), _limits(limits),
          _report(std::move(report)),
          _bodies(std::make_shared<BodiesInFlight>(limits.maxBodyBytesInFlight)) {}

    // The watch is attached before the caller sees the socket, which puts its readyRead slot ahead
    // of the caller's. The socket owns it.
    QTcpSocket* nextPendingConnection() override {
        QTcpSocket* socket = Server::nextPendingConnection();
        if (socket)
            new ConnectionWatch(socket, _limits, _report, _bodies);
        return socket;
    }

private:
    ConnectionLimits _limits;
    RefusalReport _report;
    // Shared with the watches, which the sockets may outlive the server with.
    std::shared_ptr<BodiesInFlight> _bodies;
};

} // namespace

// The server has no parent: the caller owns it.
QTcpServer* newWatchedServer(const ConnectionLimits& limits, RefusalReport report,
                             const std::optional<QSslConfiguration>& tls) {
    if (!tls)
        return new WatchedServer<QTcpServer>(limits, std::move(report));
    return new WatchedServer<TlsServer>(limits, std::move(report), *tls, HandshakeLimits{});
}

void connectionAnswered(QTcpSocket* socket) {
    // The lookup is by name as a plain QObject, then cast to the watch's type. A socket without a
    // watch is left alone.
    if (auto* watch = dynamic_cast<ConnectionWatch*>(
            socket->findChild<QObject*>(watchName, Qt::FindDirectChildrenOnly)))
        watch->answered();
}

} // namespace kavenori::backoffice
