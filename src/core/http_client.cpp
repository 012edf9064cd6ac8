#include "http_client.h"

#include "http_error.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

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

QJsonObject HttpResponse::json() const {
    return QJsonDocument::fromJson(body).object();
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
};

// Starts the request; the reply is the caller's. (Not a coroutine: GCC 12
// miscompiles capturing lambdas inside coroutine bodies.)
StartedRequest start(QNetworkAccessManager& manager, const QString& baseUrl,
                     const HttpClient::Options& options, const HttpRequest& request) {
    QNetworkRequest networkRequest(urlFor(baseUrl, request));
    for (const auto& [name, value] : options.defaultHeaders)
        networkRequest.setRawHeader(name, value);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    QNetworkReply* reply = nullptr;
    if (request.body) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QByteArrayLiteral("application/json"));
        reply =
            manager.sendCustomRequest(networkRequest, request.method,
                                      QJsonDocument(*request.body).toJson(QJsonDocument::Compact));
    } else {
        // No body at all, not an empty one: a request with an empty body is never
        // reported sent.
        reply = manager.sendCustomRequest(networkRequest, request.method);
    }
    return {reply, new ReplyDeadlines(reply, options)};
}

} // namespace

HttpClient::HttpClient(QString baseUrl, Options options, QObject* parent)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _options(std::move(options)),
      _manager(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    const StartedRequest started = start(*_manager, _baseUrl, _options, request);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(started.reply);
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!started.deadlines->expiry().isEmpty())
        throw HttpError(std::nullopt, QByteArray(), started.deadlines->expiry());
    if (!status.isValid())
        throw HttpError(std::nullopt, QByteArray(), reply->errorString());
    HttpResponse response{status.toInt(), reply->readAll()};
    if (response.status < 200 || response.status > 299)
        throw HttpError(response.status, response.body, reply->errorString());
    if (reply->error() != QNetworkReply::NoError) // the answer broke off half-way
        throw HttpError(std::nullopt, QByteArray(), reply->errorString());
    co_return response;
}

} // namespace kavenori
