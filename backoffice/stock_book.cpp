/*
 * Keeps one quantity per branch, product and variant. Both writers upsert on that triple, then
 * report the product and branch to the change feed, in this order so that the feed hears of stock
 * already written. The store id serves only the feed; the rows are found without it.
 */
#include "backoffice/stock_book.h"

#include "backoffice/change_feed.h"
#include "backoffice/database.h"

#include <QString>

namespace kavenori::backoffice {

StockBook::StockBook(const Database& database, const ChangeFeed& feed)
    : _database(database), _feed(feed) {}

qint64 StockBook::add(qint64 storeId, qint64 branchId, qint64 productId, qint64 variantId,
                      qint64 delta) const {
    // The first movement inserts the delta as the quantity, later ones add to it: a row at 5 with
    // delta -2 becomes 3. SQL does the sum, so no earlier read can go stale.
    _database.run(
        QStringLiteral("INSERT INTO stock (branch_id, product_id, variant_id, quantity)"
                       " VALUES (?, ?, ?, ?) ON CONFLICT (branch_id, product_id,"
                       " variant_id) DO UPDATE SET quantity = quantity + excluded.quantity"),
        {branchId, productId, variantId, delta});
    _feed.productChanged(storeId, productId, branchId);
    return quantity(branchId, productId, variantId);
}

void StockBook::set(qint64 storeId, qint64 branchId, qint64 productId, qint64 variantId,
                    qint64 quantity) const {
    _database.run(QStringLiteral("INSERT INTO stock (branch_id, product_id, variant_id, quantity)"
                                 " VALUES (?, ?, ?, ?) ON CONFLICT (branch_id, product_id,"
                                 " variant_id) DO UPDATE SET quantity = excluded.quantity"),
                  {branchId, productId, variantId, quantity});
    _feed.productChanged(storeId, productId, branchId);
}

qint64 StockBook::quantity(qint64 branchId, qint64 productId,
                           std::optional<qint64> variantId) const {
    if (variantId)
        return _database
            .integer(QStringLiteral("SELECT quantity FROM stock WHERE branch_id = ? AND"
                                    " product_id = ? AND variant_id = ?"),
                     {branchId, productId, *variantId})
            .value_or(0);
    // Without a variant, the product's rows are summed: variants at 3 and 4 give 7. SUM over no
    // rows is null, hence the COALESCE.
    return _database
        .integer(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM stock"
                                " WHERE branch_id = ? AND product_id = ?"),
                 {branchId, productId})
        .value_or(0);
}

} // namespace kavenori::backoffice
