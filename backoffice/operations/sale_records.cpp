/*
 * Builds the JSON answer for one stored sale by reading it back from the database. One query
 * fetches the sale with its branch and register, a second one fetches its lines, and both are
 * merged into a single object. The internal id serves only to find the rows; what goes out are
 * uuids.
 */
#include "backoffice/operations/sale_records.h"

#include "backoffice/database/database.h"

#include <QJsonArray>

namespace kavenori::backoffice {

QJsonObject saleRecord(const Database& database, qint64 saleId) {
    Database::Rows sale = database.run(
        QStringLiteral("SELECT s.uuid, s.sale_number, s.total_amount, s.stock_conflict, b.uuid,"
                       " r.uuid, s.occurred_at FROM sales s JOIN branches b ON b.id = s.branch_id"
                       " JOIN registers r ON r.id = s.register_id WHERE s.id = ?"),
        {saleId});
    // Both joins above are inner, so a sale whose branch or register row is gone counts as not
    // found too, and the answer is an empty object.
    if (!sale.next())
        return {};
    QJsonArray items;
    // Sorting by row id gives the lines the same order on each read. The variant is left-joined so
    // that a line without one stays in the list, with a null variantUuid.
    Database::Rows item = database.run(
        QStringLiteral("SELECT i.uuid, p.uuid, v.uuid, i.quantity, i.unit_price FROM sale_items i"
                       " JOIN products p ON p.id = i.product_id"
                       " LEFT JOIN variants v ON v.id = i.variant_id"
                       " WHERE i.sale_id = ? ORDER BY i.id"),
        {saleId});
    while (item.next())
        items.append(QJsonObject{
            {QStringLiteral("uuid"), item.value(0).toString()},
            {QStringLiteral("productUuid"), item.value(1).toString()},
            {QStringLiteral("variantUuid"),
             item.isNull(2) ? QJsonValue(QJsonValue::Null) : QJsonValue(item.value(2).toString())},
            {QStringLiteral("quantity"), item.value(3).toLongLong()},
            {QStringLiteral("unitPrice"), item.value(4).toLongLong()}});
    return {{QStringLiteral("uuid"), sale.value(0).toString()},
            {QStringLiteral("saleNumber"), sale.value(1).toString()},
            {QStringLiteral("totalAmount"), sale.value(2).toLongLong()},
            {QStringLiteral("items"), items},
            {QStringLiteral("stockConflict"), sale.value(3).toInt() != 0},
            {QStringLiteral("branchUuid"), sale.value(4).toString()},
            {QStringLiteral("registerUuid"), sale.value(5).toString()},
            {QStringLiteral("occurredAt"), sale.value(6).toString()}};
}

} // namespace kavenori::backoffice
