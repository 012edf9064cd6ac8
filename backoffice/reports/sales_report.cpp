/*
 * Runs the SQL behind the sales reports and turns its rows into the header's structs. For a day,
 * the filter becomes a condition text and a list of bound values that grow together, and the same
 * pair serves the queries on sales and on their payments, so these agree on which sales count. A
 * single sale is found by store and uuid instead. Sale rows share one column list and one reader,
 * while payments are read separately and merged in by sale id.
 */
#include "backoffice/reports/sales_report.h"

#include "backoffice/database/database.h"

#include <QDate>
#include <QHash>

namespace kavenori::backoffice {

namespace {

// The filter as SQL over a table aliased `alias` with branch_id, register_id and
// occurred_at columns, and its values.
QString where(const SaleFilter& filter, const QString& alias, QVariantList* values) {
    // The range is half open, from the day's own text up to but not including the next day's.
    // Times compare as text, and a date sorts before any longer text that starts with it. Each
    // value must be appended in the order of its question mark.
    QString sql = QStringLiteral("%1.occurred_at >= ? AND %1.occurred_at < ?").arg(alias);
    values->append(filter.day);
    values->append(nextDay(filter.day));
    if (filter.branchId) {
        sql += QStringLiteral(" AND %1.branch_id = ?").arg(alias);
        values->append(*filter.branchId);
    }
    if (filter.registerId) {
        sql += QStringLiteral(" AND %1.register_id = ?").arg(alias);
        values->append(*filter.registerId);
    }
    return sql;
}

void add(MethodAmounts* amounts, const QString& method, qint64 amount) {
    // Whatever is not CASH counts as card, so an unknown method still enters the totals.
    if (method == u"CASH")
        amounts->cash += amount;
    else
        amounts->card += amount;
}

// Ends with its FROM and joins, so a query adds only what follows them. saleRow() reads these
// columns by number; the id in column 0 has no place in SaleRow and serves the callers to match
// payments.
const QString saleColumns =
    QStringLiteral("s.id, s.uuid, s.sale_number, s.occurred_at, b.name, r.name, s.total_amount,"
                   " s.stock_conflict, (SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id)"
                   " FROM sales s JOIN branches b ON b.id = s.branch_id"
                   " JOIN registers r ON r.id = s.register_id");

// Column 8, the line count, is read before column 7 because SaleRow has its fields in that order.
// The payments stay zero until the caller fills them.
SaleRow saleRow(const Database::Rows& row) {
    return {row.value(1).toString(),
            row.value(2).toString(),
            row.value(3).toString(),
            row.value(4).toString(),
            row.value(5).toString(),
            row.value(6).toLongLong(),
            {},
            row.value(8).toInt(),
            row.value(7).toInt() != 0};
}

// Each sale's payments by method, for sales picked by `selection` (SQL yielding ids).
QHash<qint64, MethodAmounts> paymentsOf(const Database& database, const QString& selection,
                                        const QVariantList& values) {
    // Amounts of one method add up: 500 and 300 in CASH and 1200 by card give cash 800, card 1200.
    // A sale without payments has no entry, and value() then gives the callers zeros.
    QHash<qint64, MethodAmounts> payments;
    Database::Rows row =
        database.run(QStringLiteral("SELECT p.sale_id, p.method, p.amount FROM sale_payments p"
                                    " WHERE p.sale_id IN (%1)")
                         .arg(selection),
                     values);
    while (row.next())
        add(&payments[row.value(0).toLongLong()], row.value(1).toString(),
            row.value(2).toLongLong());
    return payments;
}

} // namespace

// Month and year ends carry over. A day that does not parse gives an empty text, below which no
// time sorts, so where() then matches nothing.
QString nextDay(const QString& day) {
    return QDate::fromString(day, QStringLiteral("yyyy-MM-dd"))
        .addDays(1)
        .toString(QStringLiteral("yyyy-MM-dd"));
}

QList<SaleRow> daySales(const Database& database, const SaleFilter& filter, int limit, int offset) {
    QVariantList values{filter.storeId};
    const QString condition =
        QStringLiteral("s.store_id = ? AND ") + where(filter, QStringLiteral("s"), &values);
    QList<SaleRow> sales;
    QList<qint64> ids;
    Database::Rows row = database.run(
        QStringLiteral("SELECT %1 WHERE %2 ORDER BY s.occurred_at, s.id LIMIT ? OFFSET ?")
            .arg(saleColumns, condition),
        values + QVariantList{limit, offset});
    while (row.next()) {
        ids.append(row.value(0).toLongLong());
        sales.append(saleRow(row));
    }
    if (sales.isEmpty())
        return sales;
    // Repeats the page's condition, order, limit and offset, so payments are read for this page
    // alone. The id as second sort key settles the order of sales made at the same time; without
    // it the two queries could pick different pages.
    const QHash<qint64, MethodAmounts> payments = paymentsOf(
        database,
        QStringLiteral("SELECT s.id FROM sales s WHERE %1 ORDER BY s.occurred_at, s.id LIMIT ?"
                       " OFFSET ?")
            .arg(condition),
        values + QVariantList{limit, offset});
    for (qsizetype i = 0; i < sales.size(); ++i)
        sales[i].paid = payments.value(ids[i]);
    return sales;
}

DayTotals dayTotals(const Database& database, const SaleFilter& filter) {
    DayTotals totals;
    QVariantList values{filter.storeId};
    const QString sales =
        QStringLiteral("s.store_id = ? AND ") + where(filter, QStringLiteral("s"), &values);
    Database::Rows count = database.run(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(s.total_amount), 0) FROM sales s WHERE %1")
            .arg(sales),
        values);
    if (count.next()) {
        totals.sales = count.value(0).toInt();
        totals.salesAmount = count.value(1).toLongLong();
    }
    // Kept apart from the count above: joined to its payments there, a sale of 1000 paid 600 in
    // cash and 400 by card would count as two sales and 2000.
    Database::Rows paid = database.run(
        QStringLiteral("SELECT p.method, SUM(p.amount) FROM sale_payments p JOIN sales s ON"
                       " s.id = p.sale_id WHERE %1 GROUP BY p.method")
            .arg(sales),
        values);
    while (paid.next())
        add(&totals.paid, paid.value(0).toString(), paid.value(1).toLongLong());

    // The filter applies to the return's own time, branch and register; its sale is joined only to
    // check the store.
    QVariantList returnValues{filter.storeId};
    const QString returns = where(filter, QStringLiteral("t"), &returnValues);
    Database::Rows refunded = database.run(
        QStringLiteral("SELECT t.refund_method, COUNT(*), SUM(t.quantity * i.unit_price) FROM"
                       " sale_returns t JOIN sale_items i ON i.id = t.sale_item_id JOIN sales s"
                       " ON s.id = i.sale_id WHERE s.store_id = ? AND %1 GROUP BY t.refund_method")
            .arg(returns),
        returnValues);
    // There is one row per refund method, so the counts are added up. A return is worth its
    // quantity at the line's unit price: 2 pieces at 1500 make 3000.
    while (refunded.next()) {
        totals.returns += refunded.value(1).toInt();
        add(&totals.refunded, refunded.value(0).toString(), refunded.value(2).toLongLong());
    }
    return totals;
}

std::optional<SaleDetail> saleDetail(const Database& database, qint64 storeId,
                                     const QString& saleUuid) {
    // Another store's sale gives nothing, and the queries below rely on this check, as they go by
    // sale id alone. The uuid is looked up in lower case, whatever the caller used.
    Database::Rows row = database.run(
        QStringLiteral("SELECT %1 WHERE s.store_id = ? AND s.uuid = ?").arg(saleColumns),
        {storeId, saleUuid.toLower()});
    if (!row.next())
        return std::nullopt;
    SaleDetail detail;
    const qint64 saleId = row.value(0).toLongLong();
    detail.sale = saleRow(row);
    detail.sale.paid = paymentsOf(database, QStringLiteral("?"), {saleId}).value(saleId);
    // Returned pieces are summed in a subquery, because a join would repeat the line for each
    // return. The product's sku stands in when the line has no variant.
    Database::Rows line = database.run(
        QStringLiteral("SELECT p.title_fr, p.title_ar, p.title_en, COALESCE(v.sku, p.sku),"
                       " COALESCE(v.size, ''), COALESCE(v.color, ''), i.quantity, i.unit_price,"
                       " (SELECT COALESCE(SUM(t.quantity), 0) FROM sale_returns t"
                       " WHERE t.sale_item_id = i.id) FROM sale_items i JOIN products p ON"
                       " p.id = i.product_id LEFT JOIN variants v ON v.id = i.variant_id"
                       " WHERE i.sale_id = ? ORDER BY i.id"),
        {saleId});
    while (line.next())
        detail.lines.append(
            {line.value(0).toString(), line.value(1).toString(), line.value(2).toString(),
             line.value(3).toString(), line.value(4).toString(), line.value(5).toString(),
             line.value(6).toLongLong(), line.value(7).toLongLong(), line.value(8).toLongLong()});
    Database::Rows returned = database.run(
        QStringLiteral("SELECT t.occurred_at, r.name, COALESCE(v.sku, p.sku), t.quantity,"
                       " t.refund_method, t.quantity * i.unit_price FROM sale_returns t"
                       " JOIN sale_items i ON i.id = t.sale_item_id JOIN products p ON"
                       " p.id = i.product_id LEFT JOIN variants v ON v.id = i.variant_id"
                       " JOIN registers r ON r.id = t.register_id WHERE i.sale_id = ?"
                       " ORDER BY t.occurred_at, t.id"),
        {saleId});
    while (returned.next())
        detail.returns.append({returned.value(0).toString(), returned.value(1).toString(),
                               returned.value(2).toString(), returned.value(3).toLongLong(),
                               returned.value(4).toString(), returned.value(5).toLongLong()});
    return detail;
}

} // namespace kavenori::backoffice
