#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace kavenori {

using HttpHeader = std::pair<QByteArray, QByteArray>;

struct HttpRequest {
    QByteArray method = "GET";
    // Appended to the base URL as it stands; may carry its own query text.
    QString path;
    // Added to the URL's query, encoded.
    QList<std::pair<QString, QString>> query;
    // Sent as JSON when present.
    std::optional<QJsonObject> body;
    QList<HttpHeader> headers;
    // Set on the second attempt after a token renewal: never renewed again.
    bool posRetried = false;
    // The answer's bytes are handed over as they came (HttpResponse::body), for a
    // caller that reads a large answer its own way.
    bool undecodedAnswer = false;

    void setHeader(const QByteArray& name, const QByteArray& value);
};

struct HttpResponse {
    int status = 0;
    // The answer's JSON object, or an empty one when the body is not one. Decoded
    // off the caller's thread: a catalogue's answer takes most of a second.
    // Left empty when the request asked for the answer undecoded.
    QJsonObject json;
    // The answer's bytes, when the request asked for them undecoded.
    QByteArray body;
};

// A JSON-over-HTTP client with a base URL, time-outs and default headers.
// Every answer with a status other than 2xx, and every failure without an
// answer, throws HttpError. Certificates are always verified. Request bodies are
// encoded and answers decoded on worker threads, never on the caller's.
class HttpClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Time allowed to make the connection.
        std::optional<std::chrono::milliseconds> connectTimeout;
        // Time allowed without any progress once connected: a slow answer that
        // keeps arriving is never cut off.
        std::optional<std::chrono::milliseconds> receiveTimeout;
        QList<HttpHeader> defaultHeaders;
    };

    HttpClient(QString baseUrl, Options options, QObject* parent = nullptr);
    ~HttpClient() override;

    const QString& baseUrl() const { return _baseUrl; }
    QCoro::Task<HttpResponse> send(HttpRequest request);

private:
    QString _baseUrl;
    Options _options;
    QNetworkAccessManager* _manager;
};

} // namespace kavenori
