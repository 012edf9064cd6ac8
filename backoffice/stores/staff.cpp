/*
 * Manages who belongs to a store and in which role. Each change checks its input first and returns
 * a refusal with the problem set, or else writes in a transaction and returns the member before
 * and after, which auditRecordOf() can turn into JSON. Members are addressed by user uuid and
 * store together, so a user of another store counts as no member. Accounts and sessions are left
 * to their own classes, called from inside the transaction.
 */
#include "backoffice/stores/staff.h"

#include "backoffice/auth/accounts.h"
#include "backoffice/auth/admin_sessions.h"
#include "backoffice/auth/sessions.h"
#include "backoffice/database/database.h"
#include "backoffice/http/display_text.h"

#include <QJsonObject>

namespace kavenori::backoffice {

namespace {

constexpr qsizetype maxEmailLength = 254;

// Something@something.something, without spaces or control characters.
bool looksLikeEmail(const QString& email) {
    const qsizetype at = email.indexOf(u'@');
    if (email.size() > maxEmailLength || at <= 0 || at != email.lastIndexOf(u'@'))
        return false;
    const QString domain = email.mid(at + 1);
    if (!domain.contains(u'.') || domain.startsWith(u'.') || domain.endsWith(u'.'))
        return false;
    return std::none_of(email.begin(), email.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control;
    });
}

// The empty role is valid and means none, so it passes although memberRoles() does not list it.
bool knownRole(const QString& role) {
    return role.isEmpty() || memberRoles().contains(role);
}

StaffChange refused(StaffProblem problem) {
    StaffChange change;
    change.problem = problem;
    return change;
}

// No role is stored as null, never as an empty text; member() and members() turn that null back
// into an empty optional.
QVariant roleValue(const QString& role) {
    return role.isEmpty() ? QVariant() : QVariant(role);
}

} // namespace

// An absent member gives JSON null as a whole, while a member without a role gives an object whose
// role is null.
QJsonValue auditRecordOf(const std::optional<Member>& member) {
    if (!member)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("uuid"), member->uuid},
                       {QStringLiteral("email"), member->email},
                       {QStringLiteral("name"), member->name},
                       {QStringLiteral("role"),
                        member->role ? QJsonValue(*member->role) : QJsonValue(QJsonValue::Null)}};
}

const QStringList& memberRoles() {
    static const QStringList roles{QStringLiteral("settings"), QStringLiteral("catalogue"),
                                   QStringLiteral("cashier")};
    return roles;
}

Staff::Staff(const Database& database, const Accounts& accounts, Sessions& sessions,
             const AdminSessions& adminSessions)
    : _database(database), _accounts(accounts), _sessions(sessions), _adminSessions(adminSessions) {
}

QList<Member> Staff::members(qint64 storeId) const {
    QList<Member> members;
    Database::Rows row = _database.run(
        QStringLiteral("SELECT u.id, u.uuid, u.email, u.name, m.role FROM memberships m"
                       " JOIN users u ON u.id = m.user_id WHERE m.store_id = ? ORDER BY u.name,"
                       " u.email"),
        {storeId});
    while (row.next())
        members.append({row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
                        row.value(3).toString(),
                        row.isNull(4) ? std::nullopt : std::optional(row.value(4).toString())});
    return members;
}

std::optional<Member> Staff::member(qint64 storeId, const QString& userUuid) const {
    Database::Rows row = _database.run(
        QStringLiteral("SELECT u.id, u.uuid, u.email, u.name, m.role FROM memberships m"
                       " JOIN users u ON u.id = m.user_id WHERE m.store_id = ? AND u.uuid = ?"),
        {storeId, userUuid.toLower()});
    // Either the user does not exist or has no membership in this store; the join does not tell
    // the two apart.
    if (!row.next())
        return std::nullopt;
    return Member{row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
                  row.value(3).toString(),
                  row.isNull(4) ? std::nullopt : std::optional(row.value(4).toString())};
}

// Adds either an existing account or a new one. The address is normalized once, and that form is
// used for the check, the lookup and the creation, so all three agree. The e-mail and role are
// checked before the transaction since they need no database.
StaffChange Staff::addMember(qint64 storeId, const QString& email, const QString& name,
                             const QString& password, const QString& role) const {
    const QString address = Accounts::normalizedEmail(email);
    const QString trimmedName = name.trimmed();
    if (!looksLikeEmail(address))
        return refused(StaffProblem::EmailInvalid);
    if (!knownRole(role))
        return refused(StaffProblem::RoleUnknown);
    Database::Transaction transaction(_database);
    StaffChange change;
    std::optional<qint64> user = _accounts.userWithEmail(address);
    // For an existing account the name and password arguments are neither checked nor used; only
    // the membership is added. Every refusal inside the transaction comes before the first write.
    if (user) {
        if (_database
                .integer(QStringLiteral("SELECT COUNT(*) FROM memberships WHERE user_id = ?"
                                        " AND store_id = ?"),
                         {*user, storeId})
                .value_or(0) > 0)
            return refused(StaffProblem::AlreadyMember);
        change.joinedExistingAccount = true;
    } else {
        if (trimmedName.isEmpty())
            return refused(StaffProblem::NameRequired);
        if (displayTextFault(trimmedName, maxMemberNameLength))
            return refused(StaffProblem::NameTooLong);
        if (password.size() < minPasswordLength)
            return refused(StaffProblem::PasswordTooShort);
        _accounts.createUser(address, password, trimmedName);
        // The new user's id is looked up by address, so both paths reach the membership insert
        // with an id.
        user = _accounts.userWithEmail(address);
    }
    _database.change(QStringLiteral("INSERT INTO memberships (user_id, store_id, role)"
                                    " VALUES (?, ?, CAST(? AS TEXT))"),
                     {*user, storeId, roleValue(role)});
    const QString uuid =
        _database.scalar(QStringLiteral("SELECT uuid FROM users WHERE id = ?"), {*user})
            ->toString();
    // Read back after the insert, so the result shows the stored name and role, which for an
    // existing account can differ from the arguments.
    change.after = member(storeId, uuid);
    transaction.commit();
    return change;
}

StaffChange Staff::resetPassword(qint64 storeId, const QString& userUuid,
                                 const QString& password) const {
    // Membership is checked first: a store can reset passwords only for its own members.
    const std::optional<Member> found = member(storeId, userUuid);
    if (!found)
        return refused(StaffProblem::NotMember);
    if (password.size() < minPasswordLength)
        return refused(StaffProblem::PasswordTooShort);
    // The new password and the end of the sessions go under one commit, so a session opened with
    // the old password does not outlive the change.
    Database::Transaction transaction(_database);
    _accounts.setPassword(found->userId, password);
    endSessions(found->userId);
    transaction.commit();
    StaffChange change;
    // Member holds no password, so the same snapshot serves as before and after.
    change.before = change.after = found;
    return change;
}

StaffChange Staff::setRole(qint64 storeId, const QString& userUuid, const QString& role,
                           qint64 byUserId) const {
    const std::optional<Member> found = member(storeId, userUuid);
    if (!found)
        return refused(StaffProblem::NotMember);
    // Compared by user id, and before the role is checked, so one's own account is refused
    // whatever role is asked for.
    if (found->userId == byUserId)
        return refused(StaffProblem::OwnAccount);
    if (!knownRole(role))
        return refused(StaffProblem::RoleUnknown);
    Database::Transaction transaction(_database);
    _database.change(QStringLiteral("UPDATE memberships SET role = CAST(? AS TEXT)"
                                    " WHERE user_id = ? AND store_id = ?"),
                     {roleValue(role), found->userId, storeId});
    StaffChange change;
    change.before = found;
    // Read again before the commit to return the stored role. Going from "cashier" to an empty
    // role gives "cashier" before and no role after.
    change.after = member(storeId, userUuid);
    transaction.commit();
    return change;
}

StaffChange Staff::removeMember(qint64 storeId, const QString& userUuid, qint64 byUserId) const {
    const std::optional<Member> found = member(storeId, userUuid);
    if (!found)
        return refused(StaffProblem::NotMember);
    if (found->userId == byUserId)
        return refused(StaffProblem::OwnAccount);
    Database::Transaction transaction(_database);
    _accounts.removeMembership(found->userId, storeId);
    endSessions(found->userId);
    transaction.commit();
    StaffChange change;
    // Only the earlier state is set; the empty after marks a removal, the reverse of addMember(),
    // which sets only after.
    change.before = found;
    return change;
}

// Covers the register sessions and the admin sessions, which are kept by separate classes. No
// store is passed, so the call is not limited to the store that asked.
void Staff::endSessions(qint64 userId) const {
    _sessions.endAllOf(userId);
    _adminSessions.closeAllOf(userId);
}

} // namespace kavenori::backoffice
