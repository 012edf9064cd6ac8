#include "backoffice/back_office.h"
#include "backoffice/http/http_front.h"
#include "backoffice/routes.h"

namespace kavenori::backoffice {

namespace {

constexpr qsizetype maxEmailLength = 254;
constexpr qsizetype maxPasswordLength = 1024;
constexpr qsizetype maxTokenLength = 256;

QJsonObject tokenPayload(const TokenPair& tokens) {
    return {{QStringLiteral("accessToken"), QString::fromLatin1(tokens.accessToken)},
            {QStringLiteral("refreshToken"), QString::fromLatin1(tokens.refreshToken)}};
}

bool hasControlCharacters(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The refresh token of a {refreshToken} body; none when the body has no such text.
std::optional<QByteArray> refreshTokenOf(const ApiRequest& request) {
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body)
        return std::nullopt;
    const QJsonValue token = body->value(QStringLiteral("refreshToken"));
    if (!token.isString() || token.toString().size() > maxTokenLength)
        return std::nullopt;
    return token.toString().toUtf8();
}

ApiAnswer missingRefreshToken() {
    return ApiAnswer::refusal(400, QStringLiteral("« refreshToken » est requis."));
}

ApiAnswer login(BackOffice& office, const ApiRequest& request) {
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body)
        return ApiAnswer::unreadableBody();
    const QJsonValue emailValue = body->value(QStringLiteral("email"));
    const QJsonValue passwordValue = body->value(QStringLiteral("password"));
    if (!emailValue.isString() || !passwordValue.isString())
        return ApiAnswer::refusal(400, QStringLiteral("« email » et « password » sont requis."));
    const QString email = Accounts::normalizedEmail(emailValue.toString());
    const QString password = passwordValue.toString();
    if (email.size() > maxEmailLength || hasControlCharacters(email))
        return ApiAnswer::refusal(400, QStringLiteral("« email » n'est pas une adresse lisible."));
    if (password.size() > maxPasswordLength)
        return ApiAnswer::refusal(
            400, QStringLiteral("« password » : %1 caractères au plus.").arg(maxPasswordLength));

    const QString& client = request.clientAddress;
    if (const int wait = office.throttle.wait(email, client); wait > 0) {
        office.log.write(QStringLiteral("sign-in refused for %1 from %2: too many failures, %3 s"
                                        " to wait")
                             .arg(email, client)
                             .arg(wait));
        return ApiAnswer::waitAndRetry(
            wait, QStringLiteral("Trop d'échecs de connexion : patientez %1 s avant de"
                                 " réessayer.")
                      .arg(wait));
    }
    const std::optional<qint64> user = office.accounts.signIn(email, password);
    if (!user) {
        office.throttle.failed(email, client);
        office.log.write(QStringLiteral("sign-in refused for %1 from %2: wrong e-mail or password")
                             .arg(email, client));
        return ApiAnswer::refusal(401, QStringLiteral("Identifiants invalides."));
    }
    office.throttle.succeeded(email, client);
    QJsonObject payload = tokenPayload(office.sessions.open(*user));
    payload.insert(QStringLiteral("user"), office.accounts.userRecord(*user));
    return ApiAnswer::data(payload);
}

ApiAnswer refresh(BackOffice& office, const ApiRequest& request) {
    const std::optional<QByteArray> token = refreshTokenOf(request);
    if (!token)
        return missingRefreshToken();
    const Refreshed refreshed = office.sessions.refresh(*token);
    if (refreshed.sessionEnded)
        office.log.write(QStringLiteral("refresh token presented again after its exchange, from"
                                        " %1: its session is ended")
                             .arg(request.clientAddress));
    if (!refreshed.tokens)
        return ApiAnswer::refusal(401, QStringLiteral("Session expirée : reconnectez-vous."));
    return ApiAnswer::data(tokenPayload(*refreshed.tokens));
}

ApiAnswer logout(BackOffice& office, const ApiRequest& request) {
    const std::optional<QByteArray> token = refreshTokenOf(request);
    if (!token)
        return missingRefreshToken();
    office.sessions.close(*token);
    return ApiAnswer::data({});
}

} // namespace

void addAuthRoutes(HttpFront& front, BackOffice& office) {
    using Method = HttpFront::Method;
    using Kind = HttpFront::Kind;
    using Lane = HttpFront::Lane;
    // None of these look at the Authorization header: a register holding a stale
    // token must still be able to sign in again.
    front.add(Method::Post, apiPath(QStringLiteral("/auth/login")), Kind::Api, Lane::SignIn,
              [&office](const ApiRequest& request) { return login(office, request); });
    front.add(Method::Post, apiPath(QStringLiteral("/auth/refresh")), Kind::Api, Lane::Requests,
              [&office](const ApiRequest& request) { return refresh(office, request); });
    front.add(Method::Post, apiPath(QStringLiteral("/auth/logout")), Kind::Api, Lane::Requests,
              [&office](const ApiRequest& request) { return logout(office, request); });
}

} // namespace kavenori::backoffice
