#pragma once

// Users, stores, who is a member of which store, and what a member's role allows.

#include "backoffice/auth/passwords.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Database;

struct Membership {
    qint64 storeId = 0;
    std::optional<QString> role; // none: a member without a role, who may do everything
};

// The rules a register's menu follows: creating a branch needs no role or "settings",
// adjusting stock no role, "catalogue" or "settings". Any other role grants neither.
bool mayManageStore(const Membership& membership);
bool mayAdjustStock(const Membership& membership);

class Accounts {
public:
    Accounts(const Database& database, int passwordIterations);

    // The new user's uuid; empty when the e-mail already has an account.
    QString createUser(const QString& email, const QString& password, const QString& name) const;
    QString createStore(const QString& name) const;
    // An empty role is none. False when the user or the store does not exist.
    bool addMembership(const QString& userUuid, const QString& storeUuid,
                       const QString& role) const;
    void removeMembership(qint64 userId, qint64 storeId) const;
    void setPassword(qint64 userId, const QString& password) const;

    // The user whose e-mail (trimmed, any case) and password match. Takes as long for an
    // unknown e-mail as for a known one.
    std::optional<qint64> signIn(const QString& email, const QString& password) const;
    std::optional<qint64> userWithEmail(const QString& email) const;
    std::optional<qint64> userWithUuid(const QString& uuid) const;
    // {uuid, name, email, stores: [{uuid, name}], storeMemberships: [{storeUuid, role}]};
    // role is null for a member without one.
    QJsonObject userRecord(qint64 userId) const;
    std::optional<qint64> storeId(const QString& storeUuid) const;
    // The user's membership of the store; none when not a member.
    std::optional<Membership> membership(qint64 userId, const QString& storeUuid) const;
    QString firstStoreOf(qint64 userId) const;

    // The form e-mails are kept and compared in.
    static QString normalizedEmail(const QString& email);

private:
    const Database& _database;
    int _passwordIterations;
    // Checked against when the e-mail is unknown, so that the answer takes as long as
    // for a known one and does not tell which addresses have an account.
    PasswordHash _decoy;
};

} // namespace kavenori::backoffice
