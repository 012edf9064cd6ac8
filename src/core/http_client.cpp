#include "http_client.h"

#include "http_error.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace kavenori {

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    for (HttpHeader& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

namespace {

// Aborts a reply that cannot connect in time, or whose exchange goes quiet once
// connected, and remembers why. The connection counts as made at its first sign:
// the request written out, bytes of the body sent, or the answer's first bytes.
// From then on every progress of the exchange, either way, gives the server the
// whole receive time-out again.
class ReplyDeadlines : public QObject {
public:
    ReplyDeadlines(QNetworkReply* reply, const HttpClient::Options& options)
        : QObject(reply), _reply(reply), _receiveTimeout(options.receiveTimeout) {
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] {
            _expiry = _pendingExpiry;
            _reply->abort();
        });
        if (options.connectTimeout)
            arm(*options.connectTimeout, QStringLiteral("The connection timed out after %1 s")
                                             .arg(seconds(*options.connectTimeout)));
        else
            progressed();
        connect(reply, &QNetworkReply::requestSent, this, &ReplyDeadlines::progressed);
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0)
                progressed();
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyDeadlines::progressed);
        connect(reply, &QNetworkReply::downloadProgress, this, &ReplyDeadlines::progressed);
        connect(reply, &QNetworkReply::finished, &_timer, &QTimer::stop);
    }

    const QString& expiry() const { return _expiry; }

private:
    static double seconds(std::chrono::milliseconds limit) { return limit.count() / 1000.0; }

    void progressed() {
        if (!_receiveTimeout) {
            _timer.stop();
            return;
        }
        arm(*_receiveTimeout,
            QStringLiteral("No answer from the server for %1 s").arg(seconds(*_receiveTimeout)));
    }

    void arm(std::chrono::milliseconds limit, const QString& reason) {
        _pendingExpiry = reason;
        _timer.start(limit);
    }

    QNetworkReply* _reply;
    std::optional<std::chrono::milliseconds> _receiveTimeout;
    QTimer _timer;
    QString _pendingExpiry;
    QString _expiry;
};

// Takes the answer's bytes as they arrive, a bounded piece at a time, straight
// into one buffer: the reply's own buffer holds at most one piece, so each copy
// out of it is short. The buffer grows geometrically by reallocation, which for
// a large answer moves pages rather than copying them, and the answer is never
// held twice (as pieces and then joined).
class ReplyBody : public QObject {
public:
    static constexpr qint64 pieceBytes = 256 * 1024;

    explicit ReplyBody(QNetworkReply* reply) : QObject(reply), _reply(reply) {
        reply->setReadBufferSize(pieceBytes);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyBody::takeAvailable);
    }

    QByteArray take() {
        takeAvailable();
        return std::move(_bytes);
    }

private:
    void takeAvailable() {
        const qint64 available = _reply->bytesAvailable();
        if (available <= 0)
            return;
        const qsizetype had = _bytes.size();
        _bytes.resize(had + available);
        const qint64 read = _reply->read(_bytes.data() + had, available);
        _bytes.resize(had + std::max<qint64>(read, 0));
    }

    QNetworkReply* _reply;
    QByteArray _bytes;
};

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QUrl urlFor(const QString& baseUrl, const HttpRequest& request) {
    QUrl url(baseUrl + request.path, QUrl::TolerantMode);
    if (!request.query.isEmpty()) {
        QUrlQuery query(url);
        for (const auto& [name, value] : request.query)
            query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)),
                               QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(query);
    }
    return url;
}

struct StartedRequest {
    QNetworkReply* reply;
    const ReplyDeadlines* deadlines;
    ReplyBody* body;
};

// Encoding and decoding walk the whole document (an upload batch, a catalogue):
// they run on the shared pool. (Not in the coroutine: GCC 12 miscompiles
// capturing lambdas inside coroutine bodies.)
QFuture<QByteArray> encodedOffThread(const QJsonObject& body) {
    return QtConcurrent::run([body] { return QJsonDocument(body).toJson(QJsonDocument::Compact); });
}

QFuture<QJsonObject> decodedOffThread(QByteArray body) {
    return QtConcurrent::run(
        [body = std::move(body)] { return QJsonDocument::fromJson(body).object(); });
}

// Starts the request with its encoded body, if any; the reply is the caller's.
StartedRequest start(QNetworkAccessManager& manager, const QString& baseUrl,
                     const HttpClient::Options& options, const HttpRequest& request,
                     const std::optional<QByteArray>& body) {
    QNetworkRequest networkRequest(urlFor(baseUrl, request));
    for (const auto& [name, value] : options.defaultHeaders)
        networkRequest.setRawHeader(name, value);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    QNetworkReply* reply = nullptr;
    if (body) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QByteArrayLiteral("application/json"));
        reply = manager.sendCustomRequest(networkRequest, request.method, *body);
    } else {
        // No body at all, not an empty one: a request with an empty body is never
        // reported sent.
        reply = manager.sendCustomRequest(networkRequest, request.method);
    }
    return {reply, new ReplyDeadlines(reply, options), new ReplyBody(reply)};
}

} // namespace

HttpClient::HttpClient(QString baseUrl, Options options, QObject* parent)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _options(std::move(options)),
      _manager(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    const QPointer<HttpClient> self(this);
    std::optional<QByteArray> body;
    if (request.body)
        body = co_await encodedOffThread(*request.body);
    if (!self)
        throw HttpError(std::nullopt, QByteArray(), QStringLiteral("The client was closed"));
    const StartedRequest started = start(*_manager, _baseUrl, _options, request, body);
    body.reset();
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(started.reply);
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!started.deadlines->expiry().isEmpty())
        throw HttpError(std::nullopt, QByteArray(), started.deadlines->expiry());
    if (!status.isValid())
        throw HttpError(std::nullopt, QByteArray(), reply->errorString());
    const int code = status.toInt();
    QByteArray answer = started.body->take();
    if (code < 200 || code > 299)
        throw HttpError(code, std::move(answer), reply->errorString());
    if (reply->error() != QNetworkReply::NoError) // the answer broke off half-way
        throw HttpError(std::nullopt, QByteArray(), reply->errorString());
    HttpResponse response;
    response.status = code;
    if (request.undecodedAnswer)
        response.body = std::move(answer);
    else
        response.json = co_await decodedOffThread(std::move(answer));
    co_return response;
}

} // namespace kavenori
