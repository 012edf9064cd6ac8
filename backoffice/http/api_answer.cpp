/*
 * Gives route handlers typed access to a raw request and builds the usual JSON answers. Request
 * readers return an empty value or nullopt for missing or malformed input, leaving the handler to
 * choose the refusal.
 */
#include "backoffice/http/api_answer.h"

#include "backoffice/http/reply_language.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace kavenori::backoffice {

// When a header is repeated, the first one received wins.
QByteArray ApiRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString ApiRequest::queryValue(const QString& name) const {
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

std::optional<QJsonObject> ApiRequest::jsonObject() const {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON that is not an object, such as [1, 2], is turned away like a syntax error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QByteArray> ApiRequest::bearerToken() const {
    const QByteArray authorization = header(QByteArrayLiteral("authorization"));
    const QByteArray scheme = QByteArrayLiteral("bearer ");
    // The scheme is compared in lower case, but the token is cut from the original header because
    // its case matters. "BEARER aBc" gives aBc.
    if (!authorization.toLower().startsWith(scheme))
        return std::nullopt;
    const QByteArray token = authorization.mid(scheme.size()).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

ApiAnswer ApiAnswer::data(const QJsonObject& payload, int status) {
    return {status, {{QStringLiteral("data"), payload}}, 0};
}

ApiAnswer ApiAnswer::refusal(int status, const QString& message) {
    return {status, {{QStringLiteral("message"), message}}, 0};
}

ApiAnswer ApiAnswer::waitAndRetry(int seconds, const QString& message) {
    ApiAnswer answer = refusal(429, message);
    answer.retryAfterSeconds = seconds;
    return answer;
}

ApiAnswer ApiAnswer::unreadableBody() {
    return refusal(400, say(u"Le corps de la requête doit être un objet JSON.",
                            u"يجب أن يكون جسم الطلب كائن JSON.",
                            u"The request body must be a JSON object."));
}

} // namespace kavenori::backoffice
