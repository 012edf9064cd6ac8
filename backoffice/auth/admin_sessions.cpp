/*
 * Opens, finds and ends sessions of the web admin, each a row keyed by the digest of its token.
 * The token itself leaves open once, and later calls digest what they are given to reach the row.
 * Only find judges a session's age and moves its last request forward, while open deletes the rows
 * past either limit. The object itself holds just the rules and the clock.
 */
#include "backoffice/auth/admin_sessions.h"

#include "backoffice/auth/tokens.h"
#include "backoffice/database/database.h"

#include <QDateTime>

namespace kavenori::backoffice {

namespace {

// A session's last request is written again only when older than this (or half the idle
// time, when shorter): most page views cost no write.
constexpr qint64 touchAfterMs = 60 * 1000;

} // namespace

// An empty clock is replaced here, so _now can be called without a check.
AdminSessions::AdminSessions(const Database& database, const AdminSessionRules& rules, Clock clock)
    : _database(database), _rules(rules),
      _now(clock ? std::move(clock) : Clock(&QDateTime::currentMSecsSinceEpoch)) {}

QByteArray AdminSessions::open(qint64 userId, std::optional<qint64> storeId) const {
    const QByteArray token = newToken();
    // One reading serves both the clean-up limits and the new row, whose two times start equal.
    const qint64 now = _now();
    Database::Transaction transaction(_database);
    // Signing in carries the clean-up of sessions nobody can use any more.
    _database.change(
        QStringLiteral("DELETE FROM admin_sessions WHERE last_seen_at < ? OR created_at < ?"),
        {now - qint64(_rules.idleSeconds) * 1000, now - qint64(_rules.lifetimeSeconds) * 1000});
    // The cross-site token is stored as it is, not as a digest, because find has to hand it back
    // for the forms.
    _database.change(
        QStringLiteral("INSERT INTO admin_sessions (digest, user_id, store_id, csrf_token,"
                       " created_at, last_seen_at) VALUES (?, ?, ?, ?, ?, ?)"),
        {digestOf(token), userId, storeId ? QVariant(*storeId) : QVariant(),
         QString::fromLatin1(newToken()), now, now});
    transaction.commit();
    return token;
}

std::optional<AdminSession> AdminSessions::find(const QByteArray& token) const {
    if (token.isEmpty())
        return std::nullopt;
    const qint64 now = _now();
    // The limits mirror the clean-up in open: with 1800 idle seconds, a session last seen exactly
    // 1,800,000 ms ago is still found, and one millisecond later it is not.
    Database::Rows row = _database.run(
        QStringLiteral("SELECT user_id, store_id, csrf_token, last_seen_at FROM admin_sessions"
                       " WHERE digest = ? AND last_seen_at >= ? AND created_at >= ?"),
        {digestOf(token), now - qint64(_rules.idleSeconds) * 1000,
         now - qint64(_rules.lifetimeSeconds) * 1000});
    if (!row.next())
        return std::nullopt;
    AdminSession session{row.value(0).toLongLong(),
                         row.isNull(1) ? std::nullopt : std::optional(row.value(1).toLongLong()),
                         row.value(2).toString()};
    const qint64 lastSeen = row.value(3).toLongLong();
    // Multiplying by 500 gives half the idle time in milliseconds: 1800 s gives 900,000, so the
    // 60,000 applies, while 40 s gives 20,000. The stored time may lag by that much: after a write
    // at 0 s and an unwritten request at 50 s, the session still lapses 30 minutes after 0 s.
    if (now - lastSeen > std::min<qint64>(touchAfterMs, qint64(_rules.idleSeconds) * 500)) {
        Database::Transaction transaction(_database);
        _database.change(
            QStringLiteral("UPDATE admin_sessions SET last_seen_at = ? WHERE digest = ?"),
            {now, digestOf(token)});
        transaction.commit();
    }
    return session;
}

// Neither the session's age nor the member's right to the store is checked here, so both are up to
// the caller. An unknown token changes nothing.
void AdminSessions::chooseStore(const QByteArray& token, qint64 storeId) const {
    Database::Transaction transaction(_database);
    _database.change(QStringLiteral("UPDATE admin_sessions SET store_id = ? WHERE digest = ?"),
                     {storeId, digestOf(token)});
    transaction.commit();
}

void AdminSessions::close(const QByteArray& token) const {
    Database::Transaction transaction(_database);
    _database.change(QStringLiteral("DELETE FROM admin_sessions WHERE digest = ?"),
                     {digestOf(token)});
    transaction.commit();
}

// Ends the user's sessions in every browser, including the one asking if it is theirs.
void AdminSessions::closeAllOf(qint64 userId) const {
    Database::Transaction transaction(_database);
    _database.change(QStringLiteral("DELETE FROM admin_sessions WHERE user_id = ?"), {userId});
    transaction.commit();
}

} // namespace kavenori::backoffice
