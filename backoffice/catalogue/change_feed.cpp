/*
 * Numbers product changes with a counter in the store's row and writes a row per change under its
 * number. Counter and rows are written in the caller's transaction, so they commit together or not
 * at all. A cursor is such a number in decimal, checked against the counter when it comes back.
 */
#include "backoffice/catalogue/change_feed.h"

#include "backoffice/database/database.h"

#include <algorithm>

namespace kavenori::backoffice {

ChangeFeed::ChangeFeed(const Database& database) : _database(database) {}

// The row lock lasts until the transaction ends, so outside one it would protect nothing that
// follows.
void ChangeFeed::lockStore(qint64 storeId) const {
    // SQLite has one writer at a time already.
    if (_database.engine() == Engine::Postgres)
        _database.scalar(QStringLiteral("SELECT id FROM stores WHERE id = ? FOR UPDATE"),
                         {storeId});
}

// Raising the counter and reading it back is one statement, so two writers cannot get the same
// number. A null branch_id marks a change for the whole store.
void ChangeFeed::productChanged(qint64 storeId, qint64 productId,
                                std::optional<qint64> branchId) const {
    const std::optional<qint64> seq = _database.integer(
        QStringLiteral(
            "UPDATE stores SET last_change = last_change + 1 WHERE id = ? RETURNING last_change"),
        {storeId});
    if (!seq)
        throw DatabaseError("A change of a store that does not exist");
    _database.change(QStringLiteral("INSERT INTO product_changes (store_id, seq, product_id,"
                                    " branch_id) VALUES (?, ?, ?, ?)"),
                     {storeId, *seq, productId, branchId ? QVariant(*branchId) : QVariant()});
}

// Takes a block of numbers in one update: with the counter at 40, three products give `last` 43,
// and the rows get 41, 42 and 43.
void ChangeFeed::productsChanged(qint64 storeId, const QList<qint64>& productIds) const {
    if (productIds.isEmpty())
        return;
    const std::optional<qint64> last = _database.integer(
        QStringLiteral("UPDATE stores SET last_change = last_change + ? WHERE id = ?"
                       " RETURNING last_change"),
        {productIds.size(), storeId});
    if (!last)
        throw DatabaseError("A change of a store that does not exist");
    qint64 seq = *last - productIds.size();
    for (const qint64 productId : productIds)
        _database.change(QStringLiteral("INSERT INTO product_changes (store_id, seq, product_id,"
                                        " branch_id) VALUES (?, ?, ?, NULL)"),
                         {storeId, ++seq, productId});
}

qint64 ChangeFeed::position(qint64 storeId) const {
    return _database
        .integer(QStringLiteral("SELECT last_change FROM stores WHERE id = ?"), {storeId})
        .value_or(0);
}

QString ChangeFeed::cursorText(qint64 position) {
    return QString::number(position);
}

std::optional<qint64> ChangeFeed::cursorPosition(qint64 storeId, const QString& cursor) const {
    bool isNumber = false;
    const qint64 value = cursor.toLongLong(&isNumber);
    // toLongLong accepts a sign and surrounding spaces; a cursor never has them.
    const bool digitsOnly =
        !cursor.isEmpty() &&
        std::all_of(cursor.begin(), cursor.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // With the counter at 43, "43" is accepted, and so is "0", which stands before the first
    // change; "44" and "+5" are not. Digits too long for 64 bits fail isNumber.
    if (!isNumber || !digitsOnly || value > position(storeId))
        return std::nullopt;
    return value;
}

} // namespace kavenori::backoffice
