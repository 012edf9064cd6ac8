#include "backoffice/back_office.h"
#include "backoffice/http/http_front.h"
#include "backoffice/http/reply_language.h"
#include "backoffice/routes.h"

#include <variant>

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
    return ApiAnswer::refusal(400, say(u"« refreshToken » est requis.", u"« refreshToken » مطلوب.",
                                       u"“refreshToken” is required."));
}

struct Credentials {
    QString email; // normalized
    QString password;
};

// The e-mail and password of a sign-in, or the refusal of an unreadable one.
std::variant<Credentials, ApiAnswer> credentialsOf(const ApiRequest& request) {
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body)
        return ApiAnswer::unreadableBody();
    const QJsonValue emailValue = body->value(QStringLiteral("email"));
    const QJsonValue passwordValue = body->value(QStringLiteral("password"));
    if (!emailValue.isString() || !passwordValue.isString())
        return ApiAnswer::refusal(400, say(u"« email » et « password » sont requis.",
                                           u"« email » و« password » مطلوبان.",
                                           u"“email” and “password” are required."));
    const QString email = Accounts::normalizedEmail(emailValue.toString());
    if (email.size() > maxEmailLength || hasControlCharacters(email))
        return ApiAnswer::refusal(400, say(u"« email » n'est pas une adresse lisible.",
                                           u"« email » ليس عنوانًا مقروءًا.",
                                           u"“email” is not a readable address."));
    if (passwordValue.toString().size() > maxPasswordLength)
        return ApiAnswer::refusal(400, say(u"« password » : %1 caractères au plus.",
                                           u"« password »: %1 حرفًا على الأكثر.",
                                           u"“password”: at most %1 characters.")
                                           .arg(maxPasswordLength));
    return Credentials{email, passwordValue.toString()};
}

// How the log names the account of a refused sign-in: an account's e-mail as it is; for
// no account, what was typed is masked (it may be a password typed in the wrong field)
// and told only when it looks like an e-mail.
QString accountForLog(const BackOffice& office, const QString& email) {
    if (office.accounts.userWithEmail(email))
        return email;
    const qsizetype at = email.indexOf(u'@');
    const bool looksLikeEmail = at > 0 && at == email.lastIndexOf(u'@') &&
                                email.indexOf(u'.', at) > at + 1 && !email.endsWith(u'.') &&
                                !email.contains(u' ');
    if (!looksLikeEmail)
        return QStringLiteral("an unknown account (not an e-mail)");
    return QStringLiteral("unknown %1***%2").arg(email.left(1), email.mid(at));
}

// What the throttle already knows is refused before any password is checked.
std::optional<ApiAnswer> throttled(const BackOffice& office, const QString& email,
                                   const QString& client) {
    const int wait = office.throttle.wait(email, client);
    if (wait <= 0)
        return std::nullopt;
    office.log.write(QStringLiteral("sign-in refused for %1 from %2: too many failures, %3 s"
                                    " to wait")
                         .arg(accountForLog(office, email), client)
                         .arg(wait));
    return ApiAnswer::waitAndRetry(
        wait, say(u"Trop d'échecs de connexion : patientez %1 s avant de réessayer.",
                  u"محاولات دخول فاشلة كثيرة: انتظر %1 ثانية قبل إعادة المحاولة.",
                  u"Too many failed sign-ins: wait %1 s before trying again.")
                  .arg(wait));
}

// Cheap, before the password check is queued: refuses what can be refused without it,
// and puts ahead the clients known here (an account signing in again from an address it
// signed in from before, or a client holding a current session).
Screening screenLogin(const BackOffice& office, const ApiRequest& request) {
    const auto credentials = credentialsOf(request);
    if (const auto* refusal = std::get_if<ApiAnswer>(&credentials))
        return {*refusal, false};
    const auto& [email, password] = std::get<Credentials>(credentials);
    if (std::optional<ApiAnswer> refusal = throttled(office, email, request.clientAddress))
        return {*refusal, false};
    const std::optional<QByteArray> token = request.bearerToken();
    return {std::nullopt, office.throttle.known(email, request.clientAddress) ||
                              (token && office.sessions.userOf(*token))};
}

ApiAnswer login(BackOffice& office, const ApiRequest& request) {
    const auto credentials = credentialsOf(request);
    if (const auto* refusal = std::get_if<ApiAnswer>(&credentials))
        return *refusal;
    const auto& [email, password] = std::get<Credentials>(credentials);
    const QString& client = request.clientAddress;
    // Failures may have come in while this one waited for its turn.
    if (std::optional<ApiAnswer> refusal = throttled(office, email, client))
        return *refusal;
    const std::optional<qint64> user = office.accounts.signIn(email, password);
    if (!user) {
        office.throttle.failed(email, client);
        office.log.write(QStringLiteral("sign-in refused for %1 from %2: wrong e-mail or password")
                             .arg(accountForLog(office, email), client));
        return ApiAnswer::refusal(401, say(u"Identifiants invalides.", u"بيانات الدخول غير صحيحة.",
                                           u"Invalid credentials."));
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
        return ApiAnswer::refusal(401, say(u"Session expirée : reconnectez-vous.",
                                           u"انتهت الجلسة: سجّل الدخول من جديد.",
                                           u"Session expired: sign in again."));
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
    front.add(
        Method::Post, apiPath(QStringLiteral("/auth/login")), Kind::Api, Lane::SignIn,
        [&office](const ApiRequest& request) { return login(office, request); },
        [&office](const ApiRequest& request) { return screenLogin(office, request); });
    front.add(Method::Post, apiPath(QStringLiteral("/auth/refresh")), Kind::Api, Lane::Requests,
              [&office](const ApiRequest& request) { return refresh(office, request); });
    front.add(Method::Post, apiPath(QStringLiteral("/auth/logout")), Kind::Api, Lane::Requests,
              [&office](const ApiRequest& request) { return logout(office, request); });
}

} // namespace kavenori::backoffice
