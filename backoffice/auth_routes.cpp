/*
 * Answers the sign-in, token refresh and sign-out requests of the registers. Each handler first
 * checks the shape of the JSON body and answers 400 when a field is missing, then hands the work
 * to the accounts or sessions of the BackOffice. The handlers keep no state of their own;
 * addAuthRoutes() binds them to their paths.
 */
#include "backoffice/back_office.h"
#include "backoffice/http_front.h"
#include "backoffice/routes.h"

namespace kavenori::backoffice {

namespace {

// fromLatin1 loses nothing on the URL-safe Base64 text that newToken() makes, which is plain
// ASCII.
QJsonObject tokenPayload(const TokenPair& tokens) {
    return {{QStringLiteral("accessToken"), QString::fromLatin1(tokens.accessToken)},
            {QStringLiteral("refreshToken"), QString::fromLatin1(tokens.refreshToken)}};
}

// The refresh token of a {refreshToken} body; none when the body has no such text.
std::optional<QByteArray> refreshTokenOf(const ApiRequest& request) {
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body)
        return std::nullopt;
    // A missing key reads as undefined, so absent, null and numeric values all fail isString(). An
    // empty text passes and is left to Sessions to look up.
    const QJsonValue token = body->value(QStringLiteral("refreshToken"));
    if (!token.isString())
        return std::nullopt;
    return token.toString().toUtf8();
}

// Shared by refresh and logout. It also covers a body that is not JSON, since refreshTokenOf()
// gives none for both cases; login answers the two separately.
ApiAnswer missingRefreshToken() {
    return ApiAnswer::refusal(400, QStringLiteral("« refreshToken » est requis."));
}

ApiAnswer login(BackOffice& office, const ApiRequest& request) {
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body)
        return ApiAnswer::unreadableBody();
    const QJsonValue email = body->value(QStringLiteral("email"));
    const QJsonValue password = body->value(QStringLiteral("password"));
    if (!email.isString() || !password.isString())
        return ApiAnswer::refusal(400, QStringLiteral("« email » et « password » sont requis."));
    // Whatever made signIn() give none, the client receives the same 401 text. A session is opened
    // only after this check, so a refused attempt leaves none behind.
    const std::optional<qint64> user =
        office.accounts.signIn(email.toString(), password.toString());
    if (!user)
        return ApiAnswer::refusal(401, QStringLiteral("Identifiants invalides."));
    // The user's record joins the two tokens in one object, so a register needs no second request
    // after signing in.
    QJsonObject payload = tokenPayload(office.sessions.open(*user));
    payload.insert(QStringLiteral("user"), office.accounts.userRecord(*user));
    return ApiAnswer::data(payload);
}

ApiAnswer refresh(BackOffice& office, const ApiRequest& request) {
    const std::optional<QByteArray> token = refreshTokenOf(request);
    if (!token)
        return missingRefreshToken();
    const std::optional<TokenPair> tokens = office.sessions.refresh(*token);
    if (!tokens)
        return ApiAnswer::refusal(401, QStringLiteral("Session expirée : reconnectez-vous."));
    return ApiAnswer::data(tokenPayload(*tokens));
}

ApiAnswer logout(BackOffice& office, const ApiRequest& request) {
    const std::optional<QByteArray> token = refreshTokenOf(request);
    if (!token)
        return missingRefreshToken();
    // close() ignores an unknown token, so logging out twice, or with a token no longer known,
    // still gets the normal empty answer.
    office.sessions.close(*token);
    return ApiAnswer::data({});
}

} // namespace

// The handlers capture the office by reference, so it must outlive the front they are added to.
// BackOfficeServer keeps to this by dropping its front first.
void addAuthRoutes(HttpFront& front, BackOffice& office) {
    using Method = HttpFront::Method;
    using Kind = HttpFront::Kind;
    // None of these look at the Authorization header: a register holding a stale
    // token must still be able to sign in again.
    front.add(Method::Post, QStringLiteral("/auth/login"), Kind::Api,
              [&office](const ApiRequest& request) { return login(office, request); });
    front.add(Method::Post, QStringLiteral("/auth/refresh"), Kind::Api,
              [&office](const ApiRequest& request) { return refresh(office, request); });
    front.add(Method::Post, QStringLiteral("/auth/logout"), Kind::Api,
              [&office](const ApiRequest& request) { return logout(office, request); });
}

} // namespace kavenori::backoffice
