#pragma once

// Sessions of the web admin, apart from the registers' tokens: a member signs in with the
// same account and is remembered by a cookie holding a random token (the database keeps
// its SHA-256). A session ends when its member signs out, after `idleSeconds` without a
// request, after `lifetimeSeconds` in all, and when the member is removed or their
// password reset. Each session has its own token against cross-site requests, which every
// form carries, and remembers the store its member is working on.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kavenori::backoffice {

class Database;

struct AdminSessionRules {
    int idleSeconds = 30 * 60;
    int lifetimeSeconds = 12 * 3600;
};

// Milliseconds since the epoch; the system's clock unless a test gives its own.
using Clock = std::function<qint64()>;

struct AdminSession {
    qint64 userId = 0;
    std::optional<qint64> storeId;
    QString csrfToken;
};

class AdminSessions {
public:
    AdminSessions(const Database& database, const AdminSessionRules& rules, Clock clock = {});

    // The new session's token, for the cookie.
    QByteArray open(qint64 userId, std::optional<qint64> storeId) const;
    // The session of a token still in use; using it keeps it alive.
    std::optional<AdminSession> find(const QByteArray& token) const;
    void chooseStore(const QByteArray& token, qint64 storeId) const;
    void close(const QByteArray& token) const;
    void closeAllOf(qint64 userId) const;

    const AdminSessionRules& rules() const { return _rules; }

private:
    const Database& _database;
    AdminSessionRules _rules;
    Clock _now;
};

} // namespace kavenori::backoffice
