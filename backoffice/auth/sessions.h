#pragma once

// Sign-in sessions. Tokens are opaque random values handed out once; the database
// keeps only their SHA-256. A refresh token is exchanged once for a new pair: it
// rotates. Presented again within the grace period after its exchange (a register
// whose answer was lost), it gets a new pair and the pair it got the first time stops
// working; presented again later, or once its successor was itself used, it is taken
// for a stolen copy and ends the whole session. Logging out with any refresh token of a
// session ends that session.

#include <QByteArray>

#include <optional>

namespace kavenori::backoffice {

class Database;

struct TokenPair {
    QByteArray accessToken;
    QByteArray refreshToken;
};

struct Refreshed {
    std::optional<TokenPair> tokens; // none: refused
    bool sessionEnded = false;       // the token was replayed: its session is over
};

struct SessionRules {
    int accessTokenSeconds = 900;
    int refreshTokenSeconds = 30 * 24 * 3600;
    int reuseGraceSeconds = 60;
};

class Sessions {
public:
    Sessions(const Database& database, const SessionRules& rules);

    TokenPair open(qint64 userId);
    Refreshed refresh(const QByteArray& refreshToken);
    // Ends the session of a refresh token of it; an unknown token is ignored.
    void close(const QByteArray& refreshToken);
    // Ends every session of the user: their registers must sign in again.
    void endAllOf(qint64 userId);
    // The user of a current access token.
    std::optional<qint64> userOf(const QByteArray& accessToken) const;
    void expireAccessTokens();

private:
    TokenPair grant(qint64 sessionId, const QByteArray& predecessor);
    void end(qint64 sessionId);

    const Database& _database;
    SessionRules _rules;
};

} // namespace kavenori::backoffice
