/*
 * Issues, renews and ends signed-in sessions, with all their state in the database. Signing in
 * creates a session and a pair of tokens; the refresh token buys one further pair on the same
 * session, and the access token leads to its user until it expires. The tables hold digests
 * instead of tokens, so each lookup hashes what the client sent. Renewal and access both require a
 * session that is not revoked, so revoking it ends its tokens together.
 */
#include "backoffice/sessions.h"

#include "backoffice/database.h"
#include "backoffice/identifiers.h"
#include "backoffice/random_bytes.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace kavenori::backoffice {

namespace {

// 32 bytes become 43 base64url characters once the padding is dropped.
constexpr int tokenBytes = 32;

QByteArray newToken() {
    return randomBytes(tokenBytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray digestOf(const QByteArray& token) {
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

Sessions::Sessions(const Database& database, int accessTokenSeconds, int refreshTokenSeconds)
    : _database(database), _accessTokenSeconds(accessTokenSeconds),
      _refreshTokenSeconds(refreshTokenSeconds) {}

TokenPair Sessions::open(qint64 userId) {
    Database::Transaction transaction(_database);
    // Signing in is rare enough to carry the clean-up of tokens nobody can use any more.
    _database.change(QStringLiteral("DELETE FROM access_tokens WHERE expires_at <= ?"), {nowMs()});
    // A used token can go before its expiry, since refresh() refuses it either way.
    _database.change(QStringLiteral("DELETE FROM refresh_tokens WHERE expires_at <= ? OR used = 1"),
                     {nowMs()});
    const qint64 sessionId =
        _database.insert(QStringLiteral("INSERT INTO sessions (user_id, created_at) VALUES (?, ?)"),
                         {userId, timestampNow()});
    TokenPair pair = grant(sessionId);
    transaction.commit();
    return pair;
}

// An unknown, used, expired or revoked token gives the same empty answer. Spending the old token
// and storing the new pair share a transaction, so neither is committed without the other.
std::optional<TokenPair> Sessions::refresh(const QByteArray& refreshToken) {
    Database::Transaction transaction(_database);
    const QByteArray digest = digestOf(refreshToken);
    const std::optional<qint64> sessionId = _database.integer(
        QStringLiteral("SELECT r.session_id FROM refresh_tokens r"
                       " JOIN sessions s ON s.id = r.session_id"
                       " WHERE r.digest = ? AND r.used = 0 AND r.expires_at > ? AND s.revoked = 0"),
        {digest, nowMs()});
    if (!sessionId)
        return std::nullopt;
    _database.change(QStringLiteral("UPDATE refresh_tokens SET used = 1 WHERE digest = ?"),
                     {digest});
    TokenPair pair = grant(*sessionId);
    transaction.commit();
    return pair;
}

// A refresh token already exchanged ends nothing; the session closes only with its unused one.
void Sessions::close(const QByteArray& refreshToken) {
    _database.change(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE id IN"
                                    " (SELECT session_id FROM refresh_tokens"
                                    "  WHERE digest = ? AND used = 0)"),
                     {digestOf(refreshToken)});
}

std::optional<qint64> Sessions::userOf(const QByteArray& accessToken) const {
    return _database.integer(
        QStringLiteral(
            "SELECT s.user_id FROM access_tokens a JOIN sessions s ON s.id = a.session_id"
            " WHERE a.digest = ? AND a.expires_at > ? AND s.revoked = 0"),
        {digestOf(accessToken), nowMs()});
}

// Sets the expiry just before now, so userOf() refuses at once: at 1000 it becomes 999, and 999 >
// 1000 fails. Refresh tokens keep working.
void Sessions::expireAccessTokens() {
    _database.change(QStringLiteral("UPDATE access_tokens SET expires_at = ? WHERE expires_at > ?"),
                     {nowMs() - 1, nowMs() - 1});
}

TokenPair Sessions::grant(qint64 sessionId) {
    TokenPair pair{newToken(), newToken()};
    // Both expiries count from one clock reading. Seconds are widened before the multiplication
    // because 30 days make 2,592,000,000 ms, more than a 32-bit int holds.
    const qint64 now = nowMs();
    _database.insert(
        QStringLiteral(
            "INSERT INTO access_tokens (digest, session_id, expires_at) VALUES (?, ?, ?)"),
        {digestOf(pair.accessToken), sessionId, now + qint64(_accessTokenSeconds) * 1000});
    _database.insert(
        QStringLiteral(
            "INSERT INTO refresh_tokens (digest, session_id, expires_at) VALUES (?, ?, ?)"),
        {digestOf(pair.refreshToken), sessionId, now + qint64(_refreshTokenSeconds) * 1000});
    return pair;
}

} // namespace kavenori::backoffice
