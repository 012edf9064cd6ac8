/*
 * Applies a stock change made in the admin and lists a branch's recent adjustments. A change reads
 * the current quantity, turns the request into a delta, moves the stock through StockBook and logs
 * the result with its reason, in one transaction under the store's lock. The listing merges the
 * registers' adjustments with the admin's log and sorts them by time.
 */
#include "backoffice/catalogue/stock_changes.h"

#include "backoffice/catalogue/change_feed.h"
#include "backoffice/catalogue/stock_book.h"
#include "backoffice/database/database.h"
#include "backoffice/identifiers.h"

#include <algorithm>

namespace kavenori::backoffice {

std::optional<StockChangeDone> changeStock(const Database& database, const StockBook& stock,
                                           const ChangeFeed& feed, const StockChange& change) {
    Database::Transaction transaction(database);
    // The lock comes before the read: a set computes its delta from the quantity read, and a
    // movement slipping in between would make the result miss the target.
    feed.lockStore(change.storeId);
    // A variantId of 0 still counts as a given id, so this reads the product's own row and not the
    // sum over its variants.
    const qint64 before = stock.quantity(change.branchId, change.productId, change.variantId);
    // With 7 in stock, setting 10 gives a delta of 3, while adjusting by -2 gives -2.
    const qint64 delta = change.set ? change.quantity - before : change.quantity;
    const std::optional<qint64> after =
        stock.add(change.storeId, change.branchId, change.productId, change.variantId, delta);
    // Leaves before the log line and the commit, so a refused change is not listed as an
    // adjustment.
    if (!after)
        return std::nullopt;
    // The product's own stock is logged with a NULL variant; the LEFT JOIN in recentAdjustments
    // then falls back to the product's sku and an empty size and color.
    database.insert(
        QStringLiteral("INSERT INTO office_stock_changes (branch_id, product_id, variant_id,"
                       " delta, quantity_after, reason, user_id, at) VALUES (?, ?, ?, ?, ?, ?, ?,"
                       " ?)"),
        {change.branchId, change.productId,
         change.variantId == noVariant ? QVariant() : QVariant(change.variantId), delta, *after,
         change.reason, change.userId, localTimestampNow()});
    transaction.commit();
    return StockChangeDone{before, *after};
}

QList<AdjustmentRow> recentAdjustments(const Database& database, qint64 branchId, int limit) {
    QList<AdjustmentRow> rows;
    // Both queries take these six columns in the same place, so they land at indexes 2 to 7 and
    // the delta at 8.
    const QString item =
        QStringLiteral("p.title_fr, p.title_ar, p.title_en, COALESCE(v.sku, p.sku),"
                       " COALESCE(v.size, ''), COALESCE(v.color, '')");
    Database::Rows fromRegisters = database.run(
        QStringLiteral("SELECT a.occurred_at, r.name, %1, a.delta FROM stock_adjustments a"
                       " JOIN registers r ON r.id = a.register_id JOIN products p ON"
                       " p.id = a.product_id LEFT JOIN variants v ON v.id = a.variant_id"
                       " WHERE a.branch_id = ? ORDER BY a.id DESC LIMIT ?")
            .arg(item),
        {branchId, limit});
    while (fromRegisters.next())
        rows.append({fromRegisters.value(0).toString(), true, fromRegisters.value(1).toString(),
                     fromRegisters.value(2).toString(), fromRegisters.value(3).toString(),
                     fromRegisters.value(4).toString(), fromRegisters.value(5).toString(),
                     fromRegisters.value(6).toString(), fromRegisters.value(7).toString(),
                     fromRegisters.value(8).toLongLong(), QString()});
    // A line whose user is not found stays in the list, with an empty name.
    Database::Rows fromAdmin = database.run(
        QStringLiteral("SELECT c.at, COALESCE(u.name, ''), %1, c.delta, c.reason FROM"
                       " office_stock_changes c LEFT JOIN users u ON u.id = c.user_id JOIN"
                       " products p ON p.id = c.product_id LEFT JOIN variants v ON"
                       " v.id = c.variant_id WHERE c.branch_id = ? ORDER BY c.id DESC LIMIT ?")
            .arg(item),
        {branchId, limit});
    while (fromAdmin.next())
        rows.append({fromAdmin.value(0).toString(), false, fromAdmin.value(1).toString(),
                     fromAdmin.value(2).toString(), fromAdmin.value(3).toString(),
                     fromAdmin.value(4).toString(), fromAdmin.value(5).toString(),
                     fromAdmin.value(6).toString(), fromAdmin.value(7).toString(),
                     fromAdmin.value(8).toLongLong(), fromAdmin.value(9).toString()});
    std::sort(rows.begin(), rows.end(),
              [](const AdjustmentRow& a, const AdjustmentRow& b) { return a.at > b.at; });
    // Either query can give up to `limit` rows: with a limit of 20, 15 and 20 rows make 35 and are
    // cut to the newest 20.
    if (rows.size() > limit)
        rows.resize(limit);
    return rows;
}

} // namespace kavenori::backoffice
