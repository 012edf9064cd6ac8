#pragma once

// A request as the route handlers see it, and what they answer: the API answers JSON,
// {data: payload} on success and {message} on refusal; the admin's pages answer HTML,
// files and redirects. An answer too large to build whole is a 200 whose body a
// BodyWriter produces piece by piece instead.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <variant>

namespace kavenori::backoffice {

class BodyPipe;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct ApiRequest {
    QString path;
    QUrlQuery query;
    QByteArray body;
    HeaderList headers; // as received
    QString clientAddress;

    // A header's value (names in any case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    QString queryValue(const QString& name) const;
    // The body when it is a JSON object.
    std::optional<QJsonObject> jsonObject() const;
    // The token of an "Authorization: Bearer <token>" header.
    std::optional<QByteArray> bearerToken() const;
};

struct ApiAnswer {
    int status = 200;
    QJsonObject body;
    int retryAfterSeconds = 0; // sent as Retry-After when above 0

    static ApiAnswer data(const QJsonObject& payload, int status = 200);
    static ApiAnswer refusal(int status, const QString& message);
    // 429 with Retry-After.
    static ApiAnswer waitAndRetry(int seconds, const QString& message);
    // 400 for a body that is not a JSON object.
    static ApiAnswer unreadableBody();
};

// A page, a file or a redirect: the body as it is, of its type, with its headers
// (Cache-Control is no-store unless the headers say otherwise).
struct WebAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    HeaderList headers;
};

// Writes a 200's whole body into the pipe on the worker that ran the route, and stops
// early once a put() fails. A throw after the first piece cuts the connection; one
// before it is answered 500.
using BodyWriter = std::function<void(BodyPipe& body)>;

struct StreamedAnswer {
    BodyWriter write;
    QByteArray contentType = QByteArrayLiteral("application/json");
    HeaderList headers;
};

using RouteAnswer = std::variant<ApiAnswer, WebAnswer, StreamedAnswer>;

} // namespace kavenori::backoffice
