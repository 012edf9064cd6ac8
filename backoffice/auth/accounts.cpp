/*
 * Keeps users, stores and memberships in the database and answers who may sign in and what a
 * member may do. Callers come with text uuids or an e-mail, lookups turn these into row ids, and
 * most later calls take the ids. E-mails pass through normalizedEmail both when written and when
 * searched, so the two sides agree. Apart from the iteration count and the decoy hash, the object
 * holds only a reference to the Database, which must outlive it.
 */
#include "backoffice/auth/accounts.h"

#include "backoffice/database/database.h"
#include "backoffice/identifiers.h"

#include <QJsonArray>

namespace kavenori::backoffice {

namespace {

// NULL in the role column becomes no role, which the two rules below read as full rights. An empty
// text would remain a role and grant neither, so the two must not be merged.
std::optional<QString> roleOf(const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

// Roles are compared exactly, case included: "Settings" grants nothing. Testing for no role first
// also keeps the dereference valid.
bool mayManageStore(const Membership& membership) {
    return !membership.role || *membership.role == u"settings";
}

bool mayAdjustStock(const Membership& membership) {
    return !membership.role || *membership.role == u"catalogue" || *membership.role == u"settings";
}

// The decoy is the hash of a random uuid made with the same count as new passwords, so checking
// against it costs the same derivation. Building an Accounts therefore costs one full derivation.
Accounts::Accounts(const Database& database, int passwordIterations)
    : _database(database), _passwordIterations(passwordIterations),
      _decoy(hashPassword(newUuid(), passwordIterations)) {}

QString Accounts::normalizedEmail(const QString& email) {
    return email.trimmed().toLower();
}

QString Accounts::createUser(const QString& email, const QString& password,
                             const QString& name) const {
    Database::Transaction transaction(_database);
    // userWithEmail normalizes for itself, so another spelling of a known address is also found
    // here. The insert below has to normalize on its own.
    if (userWithEmail(email))
        return {};
    // The count is stored with the hash and salt because signIn derives with the row's count, not
    // the current one.
    const PasswordHash stored = hashPassword(password, _passwordIterations);
    const QString uuid = newUuid();
    _database.insert(
        QStringLiteral("INSERT INTO users (uuid, email, name, password_hash,"
                       " password_salt, password_iterations) VALUES (?, ?, ?, ?, ?, ?)"),
        {uuid, normalizedEmail(email), name, stored.hash, stored.salt, stored.iterations});
    transaction.commit();
    return uuid;
}

// Unlike createUser, this looks for no existing row first: a repeated name is given a new uuid and
// its own insert.
QString Accounts::createStore(const QString& name) const {
    Database::Transaction transaction(_database);
    const QString uuid = newUuid();
    _database.insert(QStringLiteral("INSERT INTO stores (uuid, name) VALUES (?, ?)"), {uuid, name});
    transaction.commit();
    return uuid;
}

bool Accounts::addMembership(const QString& userUuid, const QString& storeUuid,
                             const QString& role) const {
    Database::Transaction transaction(_database);
    // The SELECT yields one row when both uuids exist and none otherwise, so a count of zero means
    // that one of them is unknown. For an existing member the conflict branch replaces the role,
    // which also counts as a change. An empty role is bound as NULL and so gives full rights, not
    // none.
    const bool added =
        _database.change(
            QStringLiteral("INSERT INTO memberships (user_id, store_id, role)"
                           " SELECT u.id, s.id, CAST(? AS TEXT) FROM users u, stores s"
                           " WHERE u.uuid = ? AND s.uuid = ?"
                           " ON CONFLICT (user_id, store_id) DO UPDATE SET role = excluded.role"),
            {role.isEmpty() ? QVariant() : QVariant(role), userUuid, storeUuid}) > 0;
    transaction.commit();
    return added;
}

// Removing someone who is not a member deletes nothing and is not reported. Sessions are left
// alone here: Sessions::endAllOf and AdminSessions::closeAllOf end those.
void Accounts::removeMembership(qint64 userId, qint64 storeId) const {
    Database::Transaction transaction(_database);
    _database.change(QStringLiteral("DELETE FROM memberships WHERE user_id = ? AND store_id = ?"),
                     {userId, storeId});
    transaction.commit();
}

void Accounts::setPassword(qint64 userId, const QString& password) const {
    // Derived before the transaction opens, so the slow hashing does not lengthen it. Hash, salt
    // and count must be replaced together, as a hash can only be checked with its own two.
    const PasswordHash stored = hashPassword(password, _passwordIterations);
    Database::Transaction transaction(_database);
    _database.change(QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ?,"
                                    " password_iterations = ? WHERE id = ?"),
                     {stored.hash, stored.salt, stored.iterations, userId});
    transaction.commit();
}

std::optional<qint64> Accounts::signIn(const QString& email, const QString& password) const {
    Database::Rows row = _database.run(
        QStringLiteral("SELECT id, password_hash, password_salt, password_iterations FROM users"
                       " WHERE email = ?"),
        {normalizedEmail(email)});
    if (!row.next()) {
        // The result is dropped on purpose: only the time spent matters.
        passwordMatches(password, _decoy);
        return std::nullopt;
    }
    // The row's own salt and count are used, so a hash made under an earlier count still matches.
    const PasswordHash stored{row.value(1).toByteArray(), row.value(2).toByteArray(),
                              row.value(3).toInt()};
    const qint64 id = row.value(0).toLongLong();
    if (!passwordMatches(password, stored))
        return std::nullopt;
    return id;
}

// Only the argument is lower-cased, so a match relies on uuids being stored in lower case.
std::optional<qint64> Accounts::userWithUuid(const QString& uuid) const {
    return _database.integer(QStringLiteral("SELECT id FROM users WHERE uuid = ?"),
                             {uuid.toLower()});
}

std::optional<qint64> Accounts::userWithEmail(const QString& email) const {
    return _database.integer(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                             {normalizedEmail(email)});
}

// An unknown id gives an empty object. Otherwise both arrays are filled from the same rows,
// ordered by store id, so entry i of each speaks of the same store.
QJsonObject Accounts::userRecord(qint64 userId) const {
    Database::Rows user =
        _database.run(QStringLiteral("SELECT uuid, name, email FROM users WHERE id = ?"), {userId});
    if (!user.next())
        return {};
    QJsonArray stores, memberships;
    Database::Rows member = _database.run(
        QStringLiteral("SELECT s.uuid, s.name, m.role FROM memberships m"
                       " JOIN stores s ON s.id = m.store_id WHERE m.user_id = ? ORDER BY s.id"),
        {userId});
    while (member.next()) {
        const QString storeUuid = member.value(0).toString();
        const std::optional<QString> role = roleOf(member.value(2));
        stores.append(QJsonObject{{QStringLiteral("uuid"), storeUuid},
                                  {QStringLiteral("name"), member.value(1).toString()}});
        memberships.append(QJsonObject{
            {QStringLiteral("storeUuid"), storeUuid},
            {QStringLiteral("role"), role ? QJsonValue(*role) : QJsonValue(QJsonValue::Null)}});
    }
    return {{QStringLiteral("uuid"), user.value(0).toString()},
            {QStringLiteral("name"), user.value(1).toString()},
            {QStringLiteral("email"), user.value(2).toString()},
            {QStringLiteral("stores"), stores},
            {QStringLiteral("storeMemberships"), memberships}};
}

std::optional<qint64> Accounts::storeId(const QString& storeUuid) const {
    // Text that is not a uuid is answered without a query.
    if (!isUuidText(storeUuid))
        return std::nullopt;
    return _database.integer(QStringLiteral("SELECT id FROM stores WHERE uuid = ?"), {storeUuid});
}

// An unknown store and a store the user does not belong to both give none, so the caller cannot
// tell them apart.
std::optional<Membership> Accounts::membership(qint64 userId, const QString& storeUuid) const {
    if (!isUuidText(storeUuid))
        return std::nullopt;
    Database::Rows row = _database.run(
        QStringLiteral("SELECT s.id, m.role FROM stores s JOIN memberships m ON m.store_id = s.id"
                       " WHERE s.uuid = ? AND m.user_id = ?"),
        {storeUuid, userId});
    if (!row.next())
        return std::nullopt;
    return Membership{row.value(0).toLongLong(), roleOf(row.value(1))};
}

// The store with the lowest id, not the one joined first. Without a membership the missing value
// becomes an empty QVariant and then an empty string.
QString Accounts::firstStoreOf(qint64 userId) const {
    return _database
        .scalar(QStringLiteral("SELECT s.uuid FROM memberships m JOIN stores s ON s.id = m.store_id"
                               " WHERE m.user_id = ? ORDER BY s.id LIMIT 1"),
                {userId})
        .value_or(QVariant())
        .toString();
}

} // namespace kavenori::backoffice
