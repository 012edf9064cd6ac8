#pragma once

// A request as the API handlers see it, and what they answer: {data: payload} on
// success, {message} on refusal.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace kavenori::backoffice {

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

} // namespace kavenori::backoffice
