#pragma once

// Users, stores and who is a member of which store.

#include "backoffice/passwords.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Database;

class Accounts {
public:
    Accounts(const Database& database, int passwordIterations);

    // The new user's uuid; empty when the e-mail already has an account.
    QString createUser(const QString& email, const QString& password, const QString& name);
    QString createStore(const QString& name);
    // False when the user or the store does not exist.
    bool addMembership(const QString& userUuid, const QString& storeUuid, const QString& role);

    // The user whose e-mail (trimmed, any case) and password match.
    std::optional<qint64> signIn(const QString& email, const QString& password) const;
    std::optional<qint64> userWithEmail(const QString& email) const;
    // {uuid, name, email, stores: [{uuid, name}], storeMemberships: [{storeUuid, role}]}
    QJsonObject userRecord(qint64 userId) const;
    std::optional<qint64> storeId(const QString& storeUuid) const;
    // The store, when the user is one of its members.
    std::optional<qint64> memberStore(qint64 userId, const QString& storeUuid) const;
    QString firstStoreOf(qint64 userId) const;

private:
    const Database& _database;
    int _passwordIterations;
    // Checked against when the e-mail is unknown, so that the answer takes as long as
    // for a known one and does not tell which addresses have an account.
    mutable std::optional<PasswordHash> _decoy;
};

} // namespace kavenori::backoffice
