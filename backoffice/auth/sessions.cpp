/*
 * Gives registers pairs of access and refresh tokens and exchanges a refresh token for a new pair.
 * Each pair belongs to a session row, and only digests of the tokens are stored. Every exchanged
 * refresh token records its successor, which lets refresh tell a lost answer from a token held by
 * two parties. The public methods that write open a transaction, and the helpers grant and end run
 * inside it.
 */
#include "backoffice/auth/sessions.h"

#include "backoffice/auth/tokens.h"
#include "backoffice/database/database.h"
#include "backoffice/identifiers.h"
#include "backoffice/wall_clock.h"

namespace kavenori::backoffice {

Sessions::Sessions(const Database& database, const SessionRules& rules)
    : _database(database), _rules(rules) {}

TokenPair Sessions::open(qint64 userId) {
    Database::Transaction transaction(_database);
    // Signing in is rare enough to carry the clean-up of tokens nobody can use any more.
    // Exchanged refresh tokens stay until they expire, so that a replay is recognised.
    _database.change(QStringLiteral("DELETE FROM access_tokens WHERE expires_at <= ?"), {nowMs()});
    _database.change(QStringLiteral("DELETE FROM refresh_tokens WHERE expires_at <= ?"), {nowMs()});
    const qint64 sessionId =
        _database.insert(QStringLiteral("INSERT INTO sessions (user_id, created_at) VALUES (?, ?)"),
                         {userId, timestampNow()});
    // The first pair of a session replaces no token, hence the empty predecessor.
    TokenPair pair = grant(sessionId, {});
    transaction.commit();
    return pair;
}

Refreshed Sessions::refresh(const QByteArray& refreshToken) {
    Database::Transaction transaction(_database);
    const QByteArray digest = digestOf(refreshToken);
    const qint64 now = nowMs();
    // Checking and marking in one statement means that, of two requests with the same token, only
    // one sees a changed row.
    const QString claim = QStringLiteral("UPDATE refresh_tokens SET used_at = ? WHERE digest = ?"
                                         " AND used_at IS NULL AND superseded = 0");
    // Claimed here, or unknown, already exchanged or superseded.
    const bool claimed = _database.change(claim, {now, digest}) == 1;
    Database::Rows row = _database.run(
        QStringLiteral("SELECT r.session_id, r.expires_at, r.used_at, r.successor, r.superseded,"
                       " s.revoked FROM refresh_tokens r JOIN sessions s ON s.id = r.session_id"
                       " WHERE r.digest = ?"),
        {digest});
    // Unknown, revoked and expired tokens leave here without a commit and without ending any
    // session.
    if (!row.next() || row.value(5).toInt() != 0 || row.value(1).toLongLong() <= now)
        return {};
    const qint64 sessionId = row.value(0).toLongLong();
    const qint64 usedAt = row.value(2).toLongLong();
    const QByteArray successor = row.value(3).toByteArray();
    const bool superseded = row.value(4).toInt() != 0;
    if (claimed) {
        TokenPair pair = grant(sessionId, digest);
        transaction.commit();
        return {pair, false};
    }
    // A failed claim leaves used_at alone, so the grace runs from the first exchange, not the
    // latest retry. With 30 s and a first use at 100,000 ms, a retry passes up to 129,999. A
    // superseded token gets no grace.
    const bool withinGrace = !superseded && now < usedAt + qint64(_rules.reuseGraceSeconds) * 1000;
    // The pair given the first time was lost: it stops working and a new one replaces it,
    // unless its refresh token was used meanwhile (then two parties hold the session).
    if (withinGrace &&
        _database.change(QStringLiteral("UPDATE refresh_tokens SET superseded = 1 WHERE digest = ?"
                                        " AND used_at IS NULL AND superseded = 0"),
                         {successor}) == 1) {
        // Only the access token issued with the lost pair goes, found through access_digest.
        _database.change(QStringLiteral("DELETE FROM access_tokens WHERE digest IN (SELECT"
                                        " access_digest FROM refresh_tokens WHERE digest = ?)"),
                         {successor});
        // This makes the new pair the successor, so another retry within the grace replaces that
        // one in turn.
        TokenPair pair = grant(sessionId, digest);
        transaction.commit();
        return {pair, false};
    }
    // Reached when the token comes back after the grace, was superseded, or has a successor
    // already used. The commit below is needed for the ending to last, although the caller gets no
    // tokens.
    end(sessionId);
    transaction.commit();
    return {std::nullopt, true};
}

// Any refresh token of the session whose row still exists will do, even an exchanged or expired
// one. An unknown token ends nothing.
void Sessions::close(const QByteArray& refreshToken) {
    Database::Transaction transaction(_database);
    if (const std::optional<qint64> sessionId = _database.integer(
            QStringLiteral("SELECT session_id FROM refresh_tokens WHERE digest = ?"),
            {digestOf(refreshToken)}))
        end(*sessionId);
    transaction.commit();
}

// The strict comparison matches the clean-up in open, which deletes a token from the very
// millisecond it expires.
std::optional<qint64> Sessions::userOf(const QByteArray& accessToken) const {
    return _database.integer(
        QStringLiteral(
            "SELECT s.user_id FROM access_tokens a JOIN sessions s ON s.id = a.session_id"
            " WHERE a.digest = ? AND a.expires_at > ? AND s.revoked = 0"),
        {digestOf(accessToken), nowMs()});
}

// Refresh tokens and sessions are untouched, so a client can still exchange its refresh token for
// a new pair. Tokens that had already expired keep their time.
void Sessions::expireAccessTokens() {
    Database::Transaction transaction(_database);
    _database.change(QStringLiteral("UPDATE access_tokens SET expires_at = ? WHERE expires_at > ?"),
                     {nowMs() - 1, nowMs() - 1});
    transaction.commit();
}

// A new pair for the session; the refresh token it replaces, when there is one, records
// it as its successor.
TokenPair Sessions::grant(qint64 sessionId, const QByteArray& predecessor) {
    // Works inside the caller's transaction, so that the new pair and the mark on the old token
    // are committed together.
    TokenPair pair{newToken(), newToken()};
    const qint64 now = nowMs();
    const QByteArray accessDigest = digestOf(pair.accessToken);
    const QByteArray refreshDigest = digestOf(pair.refreshToken);
    _database.change(
        QStringLiteral(
            "INSERT INTO access_tokens (digest, session_id, expires_at) VALUES (?, ?, ?)"),
        {accessDigest, sessionId, now + qint64(_rules.accessTokenSeconds) * 1000});
    // access_digest ties the two halves of the pair, which refresh needs to withdraw a lost one.
    _database.change(
        QStringLiteral("INSERT INTO refresh_tokens (digest, session_id, expires_at,"
                       " access_digest) VALUES (?, ?, ?, ?)"),
        {refreshDigest, sessionId, now + qint64(_rules.refreshTokenSeconds) * 1000, accessDigest});
    if (!predecessor.isEmpty())
        _database.change(QStringLiteral("UPDATE refresh_tokens SET successor = ? WHERE digest = ?"),
                         {refreshDigest, predecessor});
    return pair;
}

// The refresh tokens' rows stay, but refresh turns them away because it reads the session's
// revoked mark.
void Sessions::endAllOf(qint64 userId) {
    Database::Transaction transaction(_database);
    _database.change(QStringLiteral("DELETE FROM access_tokens WHERE session_id IN"
                                    " (SELECT id FROM sessions WHERE user_id = ?)"),
                     {userId});
    _database.change(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE user_id = ?"), {userId});
    transaction.commit();
}

// Opens no transaction of its own: refresh and close call it within theirs and commit afterwards.
void Sessions::end(qint64 sessionId) {
    _database.change(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE id = ?"), {sessionId});
    _database.change(QStringLiteral("DELETE FROM access_tokens WHERE session_id = ?"), {sessionId});
}

} // namespace kavenori::backoffice
