#pragma once

// A request as the API handlers see it, and what they answer: {data: payload} on
// success, {message} on refusal. An answer too large to build whole is a 200 whose body
// a BodyWriter produces piece by piece instead.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <variant>

namespace kavenori::backoffice {

class BodyPipe;

struct ApiRequest {
    QUrlQuery query;
    QByteArray body;
    QByteArray authorization; // the Authorization header, empty when absent
    QString clientAddress;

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

// Writes a 200's whole body, {"data": ...}, into the pipe on the worker that ran the
// route, and stops early once a put() fails. A throw after the first piece cuts the
// connection; one before it is answered 500.
using BodyWriter = std::function<void(BodyPipe& body)>;
using RouteAnswer = std::variant<ApiAnswer, BodyWriter>;

} // namespace kavenori::backoffice
