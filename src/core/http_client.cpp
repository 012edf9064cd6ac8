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

// Aborts a reply that takes too long to connect or goes quiet while answering,
// and remembers why.
class ReplyDeadlines : public QObject {
public:
    ReplyDeadlines(QNetworkReply* reply, const HttpClient::Options& options)
        : QObject(reply), _reply(reply), _receiveTimeout(options.receiveTimeout) {
        if (options.connectTimeout) {
            arm(*options.connectTimeout, QStringLiteral("The connection timed out after %1 s")
                                             .arg(options.connectTimeout->count() / 1000.0));
            connect(reply, &QNetworkReply::requestSent, this, &ReplyDeadlines::waitForAnswer);
        } else {
            waitForAnswer();
        }
        connect(reply, &QNetworkReply::downloadProgress, this, [this] {
            if (_waitingForAnswer)
                waitForAnswer(); // something arrived: the quiet period starts again
        });
    }

    const QString& expiry() const { return _expiry; }

private:
    void waitForAnswer() {
        _waitingForAnswer = true;
        if (!_receiveTimeout) {
            _timer.stop();
            return;
        }
        arm(*_receiveTimeout, QStringLiteral("No answer from the server for %1 s")
                                  .arg(_receiveTimeout->count() / 1000.0));
    }

    void arm(std::chrono::milliseconds limit, const QString& reason) {
        _timer.disconnect();
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this, reason] {
            _expiry = reason;
            _reply->abort();
        });
        _timer.start(limit);
    }

    QNetworkReply* _reply;
    std::optional<std::chrono::milliseconds> _receiveTimeout;
    QTimer _timer;
    QString _expiry;
    bool _waitingForAnswer = false;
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
    QByteArray body;
    if (request.body) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QByteArrayLiteral("application/json"));
        body = QJsonDocument(*request.body).toJson(QJsonDocument::Compact);
    }
    QNetworkReply* reply = manager.sendCustomRequest(networkRequest, request.method, body);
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
