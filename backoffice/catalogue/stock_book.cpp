/*
 * Keeps stock quantities in the stock table, one row per branch, product and variant, with variant
 * 0 for the product itself. A relative movement or an absolute setting writes the row and then
 * records a product change for that branch, so the caller's transaction should span both. A plain
 * write records no change and leaves the announcing to its caller. Reads count a missing row as
 * zero.
 */
#include "backoffice/catalogue/stock_book.h"

#include "backoffice/amounts.h"
#include "backoffice/catalogue/change_feed.h"
#include "backoffice/database/database.h"

#include <QString>

#include <algorithm>

namespace kavenori::backoffice {

StockBook::StockBook(const Database& database, const ChangeFeed& feed)
    : _database(database), _feed(feed) {}

std::optional<qint64> StockBook::add(qint64 storeId, qint64 branchId, qint64 productId,
                                     qint64 variantId, qint64 delta) const {
    // The update below needs a row to work on, so a first movement starts from 0; an existing
    // quantity is left as it is.
    _database.change(QStringLiteral("INSERT INTO stock (branch_id, product_id, variant_id,"
                                    " quantity) VALUES (?, ?, ?, 0) ON CONFLICT (branch_id,"
                                    " product_id, variant_id) DO NOTHING"),
                     {branchId, productId, variantId});
    // Quantities and deltas are within ±2^53, so the sum cannot overflow on the way.
    const std::optional<qint64> quantity = _database.integer(
        QStringLiteral("UPDATE stock SET quantity = quantity + CAST(? AS BIGINT)"
                       " WHERE branch_id = ? AND product_id = ? AND variant_id = ?"
                       " AND quantity + CAST(? AS BIGINT) BETWEEN CAST(? AS BIGINT)"
                       " AND CAST(? AS BIGINT) RETURNING quantity"),
        {delta, branchId, productId, variantId, delta, -largestAmount, largestAmount});
    // No row comes back when the sum falls outside the bounds, since the WHERE clause then matches
    // nothing. Stock of 3 with a delta of -5 does pass and gives -2.
    if (!quantity)
        return std::nullopt;
    _feed.productChanged(storeId, productId, branchId);
    return quantity;
}

void StockBook::set(qint64 storeId, qint64 branchId, qint64 productId, qint64 variantId,
                    qint64 quantity) const {
    write(branchId, productId, variantId, quantity);
    _feed.productChanged(storeId, productId, branchId);
}

void StockBook::write(qint64 branchId, qint64 productId, qint64 variantId, qint64 quantity) const {
    // The statement below has no bounds of its own, so the value is checked first; set() relies on
    // this too and announces nothing when it throws.
    if (!withinAmounts(quantity))
        throw DatabaseError("A stock quantity past the bounds");
    _database.change(
        QStringLiteral("INSERT INTO stock (branch_id, product_id, variant_id, quantity)"
                       " VALUES (?, ?, ?, ?) ON CONFLICT (branch_id, product_id,"
                       " variant_id) DO UPDATE SET quantity = excluded.quantity"),
        {branchId, productId, variantId, quantity});
}

qint64 StockBook::quantity(qint64 branchId, qint64 productId,
                           std::optional<qint64> variantId) const {
    // Passing noVariant reads the product's own row alone, while passing no value adds up the
    // product's rows at the branch.
    if (variantId)
        return _database
            .integer(QStringLiteral("SELECT quantity FROM stock WHERE branch_id = ? AND"
                                    " product_id = ? AND variant_id = ?"),
                     {branchId, productId, *variantId})
            .value_or(0);
    qint64 total = 0;
    Database::Rows rows = _database.run(
        QStringLiteral("SELECT quantity FROM stock WHERE branch_id = ? AND product_id = ?"),
        {branchId, productId});
    while (rows.next())
        total = cappedSum(total, rows.value(0).toLongLong());
    return total;
}

} // namespace kavenori::backoffice
