#pragma once

// Sign-in sessions. Tokens are opaque random values handed out once; the database
// keeps only their SHA-256. A refresh token is good for one refresh: it rotates.
// Logging out revokes the session, with every access token granted in it.

#include <QByteArray>

#include <optional>

namespace kavenori::backoffice {

class Database;

struct TokenPair {
    QByteArray accessToken;
    QByteArray refreshToken;
};

class Sessions {
public:
    Sessions(const Database& database, int accessTokenSeconds, int refreshTokenSeconds);

    TokenPair open(qint64 userId);
    // A new pair for a current refresh token, which is spent; none when it is unknown,
    // spent, expired or its session is revoked.
    std::optional<TokenPair> refresh(const QByteArray& refreshToken);
    // Revokes the session of a current refresh token; anything else is ignored.
    void close(const QByteArray& refreshToken);
    // The user of a current access token.
    std::optional<qint64> userOf(const QByteArray& accessToken) const;
    void expireAccessTokens();

private:
    TokenPair grant(qint64 sessionId);

    const Database& _database;
    int _accessTokenSeconds;
    int _refreshTokenSeconds;
};

} // namespace kavenori::backoffice
