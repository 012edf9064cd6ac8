#pragma once

// Refused sign-ins slow down, then refuse, further attempts: per account (its e-mail,
// whether or not it exists) and per client address. Past the failures allowed, each
// failure makes the account or the address wait before its next attempt, 1 s and then
// twice as long each time up to a ceiling; an attempt during the wait is refused without
// looking at the password. Failures are forgotten an hour after the last one, and an
// account's on its first success.
//
// One account's failures never hold up another account. An address refused for the
// failures made from it still lets in the accounts that signed in from it before, so a
// shop's tills keep working while someone there keeps guessing. Likewise an account
// refused for failures from elsewhere stays open at the addresses it signed in from
// before: there only the failures made from that address count. Someone who knows an
// e-mail can thus slow down its guessing from anywhere, but cannot lock its owner out of
// the shop's tills.
//
// The counts live in the database, shared by every back office on it.

#include <QString>

namespace kavenori::backoffice {

class Database;

struct ThrottleRules {
    int accountFailuresAllowed = 5;
    int addressFailuresAllowed = 20;
    int lockSeconds = 15 * 60;
};

class SignInThrottle {
public:
    SignInThrottle(const Database& database, const ThrottleRules& rules);

    // Seconds the account must wait before trying from the address; 0: it may try now.
    int wait(const QString& email, const QString& address) const;
    // Whether the account signed in from the address before (and not too long ago).
    bool known(const QString& email, const QString& address) const;
    void failed(const QString& email, const QString& address) const;
    void succeeded(const QString& email, const QString& address) const;

private:
    qint64 blockedUntil(const QString& scope, const QString& key) const;
    void count(const QString& scope, const QString& key, int allowed, qint64 now) const;

    const Database& _database;
    ThrottleRules _rules;
};

} // namespace kavenori::backoffice
