// The repository's HTTP session: bearer tokens, their renewal, sign-in, sign-out, PIN.

#include "pos_repository.h"

#include "http_error.h"
#include "json_read.h"
#include "store_keys.h"

namespace kavenori {

namespace {

const QByteArray bearerPrefix = QByteArrayLiteral("Bearer ");

std::optional<QString> tokenIn(const QJsonObject& payload, const QString& key) {
    return json::text(payload.value(key));
}

// The requests are built outside the coroutines: GCC 12 miscompiles braced
// initialiser lists inside coroutine bodies.
HttpRequest post(const QString& path, const QJsonObject& body) {
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = body;
    return request;
}

HttpRequest loginRequest(const QString& email, const QString& password) {
    return post(QStringLiteral("/auth/login"),
                {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

HttpRequest refreshTokenRequest(const QString& path, const QString& refreshToken) {
    return post(path, {{QStringLiteral("refreshToken"), refreshToken}});
}

// Every request, the renewal included, gives up when it cannot connect or when
// the server goes quiet: a stuck request never holds up the ones behind it.
HttpClient::Options withTimeouts() {
    HttpClient::Options options;
    options.connectTimeout = PosRepository::connectTimeout;
    options.receiveTimeout = PosRepository::receiveTimeout;
    return options;
}

} // namespace

QJsonValue payloadOf(const HttpResponse& response) {
    return response.json.value(QStringLiteral("data"));
}

HttpClient& PosRepository::_http() {
    if (!_httpClient) {
        HttpClient::Options options = withTimeouts();
        options.defaultHeaders = {
            {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
        _httpClient = std::make_unique<HttpClient>(_apiBaseUrl, options);
    }
    return *_httpClient;
}

QCoro::Task<HttpResponse> PosRepository::_send(HttpRequest request) {
    // The back office words its messages in the register's language, French by default
    // (never the system's, which the network layer would send otherwise).
    const QString locale = (co_await _prefs->read(keys::locale)).toString();
    request.setHeader(QByteArrayLiteral("Accept-Language"),
                      locale.isEmpty() ? QByteArrayLiteral("fr") : locale.toUtf8());
    // The token is read afresh for every request, never kept in memory.
    if (const std::optional<QString> token = co_await _secureStorage->read(keys::accessToken))
        request.setHeader(QByteArrayLiteral("Authorization"), bearerPrefix + token->toUtf8());
    std::optional<HttpError> firstFailure;
    try {
        co_return co_await _http().send(request);
    } catch (const HttpError& failure) {
        firstFailure = failure;
    }
    if (firstFailure->status() != 401 || request.posRetried)
        throw *firstFailure;
    try {
        co_return co_await _sendAfterRenewal(std::move(request));
    } catch (...) {
        _refreshing.reset();
    }
    throw *firstFailure; // the caller sees its first 401, whatever went wrong after it
}

QCoro::Task<HttpResponse> PosRepository::_sendAfterRenewal(HttpRequest request) {
    if (!_refreshing)
        _refreshing.emplace(_refreshAccessToken()); // joined by every 401 while it runs
    const SharedTask<std::optional<QString>> renewal = *_refreshing;
    const std::optional<QString> token = co_await renewal.wait();
    _refreshing.reset();
    if (!token)
        throw std::runtime_error("the access token could not be renewed");
    request.posRetried = true;
    request.setHeader(QByteArrayLiteral("Authorization"), bearerPrefix + token->toUtf8());
    co_return co_await _send(std::move(request));
}

void PosRepository::_startNewSession() {
    ++_session;
    _refreshing.reset(); // a renewal of the session that ended is joined by nobody new
}

QCoro::Task<std::optional<QString>> PosRepository::_refreshAccessToken() {
    const quint64 session = _session;
    const std::optional<QString> refreshToken = co_await _secureStorage->read(keys::refreshToken);
    if (!refreshToken)
        co_return std::nullopt;
    // A client of its own: no bearer, never renewed itself, the same time-outs.
    HttpClient plain(_apiBaseUrl, withTimeouts());
    const HttpResponse response =
        co_await plain.send(refreshTokenRequest(QStringLiteral("/auth/refresh"), *refreshToken));
    const QJsonObject payload = payloadOf(response).toObject();
    const std::optional<QString> accessToken = tokenIn(payload, QStringLiteral("accessToken"));
    // Tokens renewed for a session that was signed out (or replaced by a new
    // sign-in) meanwhile would undo that: they are dropped.
    if (!accessToken || _session != session)
        co_return std::nullopt;
    co_await _secureStorage->write(keys::accessToken, accessToken);
    if (_session != session)
        co_return std::nullopt;
    co_await _secureStorage->write(
        keys::refreshToken,
        tokenIn(payload, QStringLiteral("refreshToken")).value_or(*refreshToken));
    co_return accessToken;
}

QCoro::Task<QJsonObject> PosRepository::login(QString email, QString password) {
    _startNewSession();
    const HttpResponse response = co_await _send(loginRequest(email, password));
    const QJsonObject payload = payloadOf(response).toObject();
    const QJsonObject user = payload.value(QStringLiteral("user")).toObject();
    co_await _secureStorage->write(keys::accessToken,
                                   tokenIn(payload, QStringLiteral("accessToken")));
    co_await _secureStorage->write(keys::refreshToken,
                                   tokenIn(payload, QStringLiteral("refreshToken")));
    co_await _prefs->write(keys::identity, user);
    co_return user;
}

QCoro::Task<> PosRepository::logout() {
    _startNewSession();
    if (const std::optional<QString> refreshToken =
            co_await _secureStorage->read(keys::refreshToken)) {
        try {
            co_await _send(refreshTokenRequest(QStringLiteral("/auth/logout"), *refreshToken));
        } catch (const std::exception&) {
            // Signing out works offline; the server lets the token expire on its own.
        }
    }
    co_await _secureStorage->write(keys::accessToken, std::nullopt);
    co_await _secureStorage->write(keys::refreshToken, std::nullopt);
    co_await _prefs->write(keys::identity, QJsonValue(QJsonValue::Undefined));
}

QCoro::Task<> PosRepository::savePin(QString pin) {
    const std::optional<QJsonObject> identity = co_await restore();
    if (!identity)
        co_return;
    const std::optional<QString> uuid = json::uuidOf(*identity);
    if (!uuid)
        co_return;
    co_await _secureStorage->write(keys::offlinePin(*uuid), pin);
}

} // namespace kavenori
