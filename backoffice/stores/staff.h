#pragma once

// A store's members as its owner manages them: who they are, their role in the store,
// adding one (a new account with a first password, or an existing account joining),
// resetting a password, changing a role and removing a member. Resetting a password or
// removing a member ends every session of that member, on registers and in the admin.
//
// Roles: none (everything), "settings" (everything), "catalogue" (the catalogue and
// stock), "cashier" (selling on a register only).

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavenori::backoffice {

class Accounts;
class AdminSessions;
class Database;
class Sessions;

constexpr qsizetype minPasswordLength = 8;
constexpr qsizetype maxMemberNameLength = 120;

const QStringList& memberRoles(); // "settings", "catalogue", "cashier"

struct Member {
    qint64 userId = 0;
    QString uuid, email, name;
    std::optional<QString> role;
};

// The member as the audit keeps it; null for none.
QJsonValue auditRecordOf(const std::optional<Member>& member);

enum class StaffProblem {
    EmailInvalid,
    NameRequired,
    NameTooLong,
    PasswordTooShort,
    RoleUnknown,
    AlreadyMember,
    NotMember,
    OwnAccount, // one's own role or membership: asked of another manager instead
};

struct StaffChange {
    std::optional<StaffProblem> problem;
    bool joinedExistingAccount = false; // addMember: the e-mail already had an account
    std::optional<Member> before, after;
};

class Staff {
public:
    Staff(const Database& database, const Accounts& accounts, Sessions& sessions,
          const AdminSessions& adminSessions);

    QList<Member> members(qint64 storeId) const;
    std::optional<Member> member(qint64 storeId, const QString& userUuid) const;

    // `role` empty for none. A new account takes `password`; an existing one keeps its own.
    StaffChange addMember(qint64 storeId, const QString& email, const QString& name,
                          const QString& password, const QString& role) const;
    StaffChange resetPassword(qint64 storeId, const QString& userUuid,
                              const QString& password) const;
    // `byUserId`: who asks; nobody changes their own role or removes themselves.
    StaffChange setRole(qint64 storeId, const QString& userUuid, const QString& role,
                        qint64 byUserId) const;
    StaffChange removeMember(qint64 storeId, const QString& userUuid, qint64 byUserId) const;

private:
    void endSessions(qint64 userId) const;

    const Database& _database;
    const Accounts& _accounts;
    Sessions& _sessions;
    const AdminSessions& _adminSessions;
};

} // namespace kavenori::backoffice
