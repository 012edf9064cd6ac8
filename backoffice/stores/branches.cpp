/*
 * Creates, renames and looks up a store's branches with their registers and cashiers, all in SQL
 * and with no state beyond the database reference. Callers hand in public uuids, which the lookups
 * turn into row ids; the other methods take those ids. Writes run in a transaction that has to be
 * committed explicitly, and reads build either structs for the admin or JSON records.
 */
#include "backoffice/stores/branches.h"

#include "backoffice/database/database.h"
#include "backoffice/identifiers.h"

namespace kavenori::backoffice {

namespace {

// An empty text is stored as null, so the address column has a single form for "none".
QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Keeps a null column as JSON null; toString() alone would turn it into an empty string.
QJsonValue jsonTextOrNull(const QVariant& value) {
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

} // namespace

Branches::Branches(const Database& database) : _database(database) {}

// Inserts the branch and its register in one transaction, so a branch is not committed without a
// register. The code is stored twice: as typed for display, and case-folded in code_key for the
// uniqueness test. With "Nord" in the store, "NORD" folds to the same "nord" and conflicts, while
// another store may still use it.
QString Branches::create(qint64 storeId, const BranchDraft& draft) {
    Database::Transaction transaction(_database);
    const QString uuid = newUuid();
    // The unique index on (store, folded code) decides, also between concurrent writers.
    const std::optional<qint64> branch = _database.integer(
        QStringLiteral("INSERT INTO branches (uuid, store_id, name, code, code_key, address,"
                       " is_web_fulfillment) VALUES (?, ?, ?, ?, ?, ?, ?)"
                       " ON CONFLICT (store_id, code_key) DO NOTHING RETURNING id"),
        {uuid, storeId, draft.name, draft.code, draft.code.toCaseFolded(),
         textOrNull(draft.address), int(draft.webFulfillment)});
    // On a conflict DO NOTHING inserts no row, so RETURNING yields no id. Leaving here skips the
    // register and the commit, and the empty uuid tells the caller that the code is taken.
    if (!branch)
        return {};
    _database.insert(
        QStringLiteral("INSERT INTO registers (uuid, branch_id, name) VALUES (?, ?, ?)"),
        {newUuid(), *branch, draft.registerName});
    transaction.commit();
    return uuid;
}

QString Branches::createCashier(qint64 branchId, const QString& name) {
    Database::Transaction transaction(_database);
    const QString uuid = newUuid();
    _database.insert(
        QStringLiteral("INSERT INTO cashiers (uuid, branch_id, name) VALUES (?, ?, ?)"),
        {uuid, branchId, name});
    transaction.commit();
    return uuid;
}

// The store condition sits in the UPDATE itself, so a branch id of another store matches no row
// and gives false, with no separate ownership query.
bool Branches::rename(qint64 storeId, qint64 branchId, const QString& name) const {
    Database::Transaction transaction(_database);
    const bool renamed =
        _database.change(
            QStringLiteral("UPDATE branches SET name = ? WHERE id = ? AND store_id = ?"),
            {name, branchId, storeId}) > 0;
    transaction.commit();
    return renamed;
}

// Registers carry no store id of their own; the subquery reaches the store through the branch.
bool Branches::renameRegister(qint64 storeId, qint64 registerId, const QString& name) const {
    Database::Transaction transaction(_database);
    const bool renamed =
        _database.change(QStringLiteral("UPDATE registers SET name = ? WHERE id = ? AND branch_id"
                                        " IN (SELECT id FROM branches WHERE store_id = ?)"),
                         {name, registerId, storeId}) > 0;
    transaction.commit();
    return renamed;
}

// Runs two queries, branches first and registers second, and joins them in memory. A branch
// without a register therefore still appears, with an empty list, and one with several registers
// appears once.
QList<BranchSummary> Branches::summaries(qint64 storeId) const {
    QList<BranchSummary> branches;
    Database::Rows branch = _database.run(
        QStringLiteral("SELECT id, uuid, name, code, address, is_web_fulfillment FROM branches"
                       " WHERE store_id = ? ORDER BY id"),
        {storeId});
    while (branch.next())
        branches.append({branch.value(0).toLongLong(),
                         branch.value(1).toString(),
                         branch.value(2).toString(),
                         branch.value(3).toString(),
                         branch.value(4).toString(),
                         branch.value(5).toInt() != 0,
                         {}});
    // The subquery counts the rejected operations per register and gives 0 when there are none.
    // Ordering by register id fixes the order inside each branch's list, since rows are appended
    // as they come.
    Database::Rows register_ = _database.run(
        QStringLiteral("SELECT r.branch_id, r.id, r.uuid, r.name, r.last_upload_at,"
                       " (SELECT COUNT(*) FROM rejected_operations o WHERE o.register_id = r.id)"
                       " FROM registers r JOIN branches b ON b.id = r.branch_id"
                       " WHERE b.store_id = ? ORDER BY r.id"),
        {storeId});
    while (register_.next()) {
        const qint64 branchId = register_.value(0).toLongLong();
        // Finds the owner by scanning the list, so the cost grows with branches times registers. A
        // register whose branch was not in the first query is dropped.
        for (BranchSummary& summary : branches)
            if (summary.id == branchId)
                summary.registers.append(
                    {register_.value(1).toLongLong(), register_.value(2).toString(),
                     register_.value(3).toString(), register_.value(4).toString(),
                     register_.value(5).toInt()});
    }
    return branches;
}

// Malformed text is turned away before any query. The uuid is lowercased for the comparison, and
// the join requires the register's branch to belong to the store, so a register of another store
// gives no id.
std::optional<qint64> Branches::registerInStore(qint64 storeId, const QString& registerUuid) const {
    if (!isUuidText(registerUuid))
        return std::nullopt;
    return _database.integer(QStringLiteral("SELECT r.id FROM registers r JOIN branches b ON"
                                            " b.id = r.branch_id WHERE r.uuid = ? AND"
                                            " b.store_id = ?"),
                             {registerUuid.toLower(), storeId});
}

// Gives an empty object when the branch does not exist, so callers can test for that. The join
// brings in the store's uuid, which keeps row ids out of the JSON.
QJsonObject Branches::record(qint64 branchId) const {
    Database::Rows row = _database.run(
        QStringLiteral("SELECT b.uuid, b.name, b.code, b.address, b.is_web_fulfillment, s.uuid"
                       " FROM branches b JOIN stores s ON s.id = b.store_id WHERE b.id = ?"),
        {branchId});
    if (!row.next())
        return {};
    return {{QStringLiteral("uuid"), row.value(0).toString()},
            {QStringLiteral("name"), row.value(1).toString()},
            {QStringLiteral("code"), row.value(2).toString()},
            {QStringLiteral("address"), jsonTextOrNull(row.value(3))},
            {QStringLiteral("isWebFulfillment"), row.value(4).toInt() != 0},
            {QStringLiteral("storeUuid"), row.value(5).toString()}};
}

QJsonArray Branches::records(qint64 storeId) const {
    QJsonArray branches;
    Database::Rows row = _database.run(
        QStringLiteral("SELECT id FROM branches WHERE store_id = ? ORDER BY id"), {storeId});
    // Each id is passed to record() while this query is still being read, so a store with 4
    // branches runs 5 queries. The result has the same fields as a single record.
    while (row.next())
        branches.append(record(row.value(0).toLongLong()));
    return branches;
}

// Takes the first row only, which suffices while a branch has the one register that create() gives
// it. Without a register the object is empty.
QJsonObject Branches::registerRecord(qint64 branchId) const {
    Database::Rows row = _database.run(
        QStringLiteral("SELECT r.uuid, r.name, b.uuid FROM registers r"
                       " JOIN branches b ON b.id = r.branch_id WHERE r.branch_id = ?"),
        {branchId});
    if (!row.next())
        return {};
    return {{QStringLiteral("uuid"), row.value(0).toString()},
            {QStringLiteral("name"), row.value(1).toString()},
            {QStringLiteral("branchUuid"), row.value(2).toString()}};
}

QJsonArray Branches::cashierRecords(qint64 branchId) const {
    QJsonArray cashiers;
    Database::Rows row = _database.run(
        QStringLiteral("SELECT uuid, name FROM cashiers WHERE branch_id = ? ORDER BY id"),
        {branchId});
    while (row.next())
        cashiers.append(QJsonObject{{QStringLiteral("uuid"), row.value(0).toString()},
                                    {QStringLiteral("name"), row.value(1).toString()}});
    return cashiers;
}

// Searches the branches of all stores. Where the branch must belong to a given store,
// branchInStore() adds that condition.
std::optional<qint64> Branches::branchId(const QString& branchUuid) const {
    if (!isUuidText(branchUuid))
        return std::nullopt;
    return _database.integer(QStringLiteral("SELECT id FROM branches WHERE uuid = ?"),
                             {branchUuid});
}

std::optional<qint64> Branches::branchInStore(qint64 storeId, const QString& branchUuid) const {
    if (!isUuidText(branchUuid))
        return std::nullopt;
    return _database.integer(
        QStringLiteral("SELECT id FROM branches WHERE uuid = ? AND store_id = ?"),
        {branchUuid, storeId});
}

// As with cashierInBranch(), the parent id is part of the query: an existing uuid under another
// branch gives the same empty result as an unknown one.
std::optional<qint64> Branches::registerInBranch(qint64 branchId,
                                                 const QString& registerUuid) const {
    if (!isUuidText(registerUuid))
        return std::nullopt;
    return _database.integer(
        QStringLiteral("SELECT id FROM registers WHERE uuid = ? AND branch_id = ?"),
        {registerUuid, branchId});
}

std::optional<qint64> Branches::cashierInBranch(qint64 branchId, const QString& cashierUuid) const {
    if (!isUuidText(cashierUuid))
        return std::nullopt;
    return _database.integer(
        QStringLiteral("SELECT id FROM cashiers WHERE uuid = ? AND branch_id = ?"),
        {cashierUuid, branchId});
}

// The lowest id wins if a branch has several registers. With none, the null QVariant becomes an
// empty string, so the caller has to test for empty.
QString Branches::registerUuid(qint64 branchId) const {
    return _database
        .scalar(
            QStringLiteral("SELECT uuid FROM registers WHERE branch_id = ? ORDER BY id LIMIT 1"),
            {branchId})
        .value_or(QVariant())
        .toString();
}

} // namespace kavenori::backoffice
