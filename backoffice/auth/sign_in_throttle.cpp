/*
 * Counts refused sign-ins in the database and turns them into waiting times. wait() reads the
 * blocks, failed() raises the counts and sets new blocks through count(), and succeeded() clears
 * the account's counts and remembers the address it signed in from. known() picks the scope in
 * both wait() and failed(), so a failure is counted where the next wait() looks. wait() itself
 * changes nothing: an outcome reaches the counts only when the caller reports it.
 */
#include "backoffice/auth/sign_in_throttle.h"

#include "backoffice/database/database.h"
#include "backoffice/wall_clock.h"

#include <algorithm>

namespace kavenori::backoffice {

namespace {

// The scope texts are stored in the rows: with another text here, the counts and blocks already
// saved would no longer be found.
const QString accountScope = QStringLiteral("account");
const QString addressScope = QStringLiteral("address");
// An account's failures at an address it signed in from before.
const QString knownAddressScope = QStringLiteral("account at known address");
constexpr qint64 forgetAfterMs = 3600 * 1000;
// qint64(90) widens the whole product: 7,776,000,000 ms does not fit a 32-bit int.
constexpr qint64 trustForMs = qint64(90) * 24 * 3600 * 1000;

// As long as the address holds no space, the first space ends it, so two different pairs cannot
// give the same key.
QString knownAddressKey(const QString& email, const QString& address) {
    return address + u' ' + email;
}

} // namespace

SignInThrottle::SignInThrottle(const Database& database, const ThrottleRules& rules)
    : _database(database), _rules(rules) {}

// No row reads as 0, a time long past, so it never blocks.
qint64 SignInThrottle::blockedUntil(const QString& scope, const QString& key) const {
    return _database
        .integer(QStringLiteral("SELECT blocked_until FROM sign_in_failures"
                                " WHERE scope = ? AND key = ?"),
                 {scope, key})
        .value_or(0);
}

bool SignInThrottle::known(const QString& email, const QString& address) const {
    return _database
        .integer(QStringLiteral("SELECT signed_in_at FROM trusted_sign_ins"
                                " WHERE address = ? AND email = ? AND signed_in_at > ?"),
                 {address, email, nowMs() - trustForMs})
        .has_value();
}

int SignInThrottle::wait(const QString& email, const QString& address) const {
    const qint64 now = nowMs();
    // A known pair answers only for its own count; any other attempt waits for the later of the
    // account's block and the address's.
    const qint64 until =
        known(email, address)
            ? blockedUntil(knownAddressScope, knownAddressKey(email, address))
            : std::max(blockedUntil(accountScope, email), blockedUntil(addressScope, address));
    // Rounded up, so a block still running never reads as 0: 1 ms left gives 1 s, 1500 ms gives 2
    // s.
    return until > now ? int((until - now + 999) / 1000) : 0;
}

void SignInThrottle::count(const QString& scope, const QString& key, int allowed,
                           qint64 now) const {
    // One statement adds the failure and returns the new count. After an hour without failures the
    // count restarts at 1; blocked_until keeps its value on a conflict.
    const qint64 failures =
        _database
            .integer(QStringLiteral(
                         "INSERT INTO sign_in_failures (scope, key, failures, last_failure_at,"
                         " blocked_until) VALUES (?, ?, 1, ?, 0) ON CONFLICT (scope, key) DO UPDATE"
                         " SET failures = CASE WHEN sign_in_failures.last_failure_at < ? THEN 1"
                         " ELSE sign_in_failures.failures + 1 END, last_failure_at ="
                         " excluded.last_failure_at RETURNING failures"),
                     {scope, key, now, now - forgetAfterMs})
            .value_or(1);
    if (failures <= allowed)
        return;
    // With 5 allowed, the 6th failure shifts by 0 and locks 1 s, the 7th 2 s, the 15th 512 s; the
    // 16th would give 1024 s and is cut to the default ceiling of 900 s. Limiting the shift to 30
    // keeps the product within 64 bits.
    const qint64 lockMs =
        std::min<qint64>(qint64(1000) << std::min<qint64>(failures - allowed - 1, 30),
                         qint64(_rules.lockSeconds) * 1000);
    _database.change(QStringLiteral("UPDATE sign_in_failures SET blocked_until = ?"
                                    " WHERE scope = ? AND key = ?"),
                     {now + lockMs, scope, key});
}

void SignInThrottle::failed(const QString& email, const QString& address) const {
    const qint64 now = nowMs();
    Database::Transaction transaction(_database);
    if (known(email, address))
        count(knownAddressScope, knownAddressKey(email, address), _rules.accountFailuresAllowed,
              now);
    else
        count(accountScope, email, _rules.accountFailuresAllowed, now);
    // Counted for known pairs too, although wait() ignores it for them: it holds back the accounts
    // new to this address.
    count(addressScope, address, _rules.addressFailuresAllowed, now);
    // Both conditions matter: a lock set longer than an hour must outlive the forgetting of its
    // failures.
    _database.change(QStringLiteral("DELETE FROM sign_in_failures WHERE last_failure_at < ?"
                                    " AND blocked_until < ?"),
                     {now - forgetAfterMs, now});
    transaction.commit();
}

void SignInThrottle::succeeded(const QString& email, const QString& address) const {
    const qint64 now = nowMs();
    Database::Transaction transaction(_database);
    // The address's own count stays: one account's success does not erase the failures made there
    // on others.
    _database.change(QStringLiteral("DELETE FROM sign_in_failures WHERE (scope = ? AND key = ?)"
                                    " OR (scope = ? AND key = ?)"),
                     {accountScope, email, knownAddressScope, knownAddressKey(email, address)});
    _database.change(QStringLiteral("INSERT INTO trusted_sign_ins (address, email, signed_in_at)"
                                    " VALUES (?, ?, ?) ON CONFLICT (address, email) DO UPDATE"
                                    " SET signed_in_at = excluded.signed_in_at"),
                     {address, email, now});
    _database.change(QStringLiteral("DELETE FROM trusted_sign_ins WHERE signed_in_at < ?"),
                     {now - trustForMs});
    transaction.commit();
}

} // namespace kavenori::backoffice
