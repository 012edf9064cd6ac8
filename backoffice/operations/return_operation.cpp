#include "backoffice/database/database.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/operations/operation_handlers.h"

#include <QJsonArray>

namespace kavenori::backoffice {

Verdict applyReturn(const OperationContext& operation, const OperationServices& services) {
    FieldReader payload(operation.payload);
    const QString saleUuid = payload.uuid(QStringLiteral("saleUuid"));
    const QString refundMethod = payload.choice(
        QStringLiteral("refundMethod"), {QStringLiteral("CASH"), QStringLiteral("BANK_CARD")});
    const QJsonArray items = payload.array(QStringLiteral("items"));
    if (payload.ok() && items.size() != 1)
        payload.fail(QStringLiteral("Un retour porte sur exactement un article."));
    if (payload.ok() && !items.first().isObject())
        payload.fail(QStringLiteral("L'article retourné doit être un objet."));
    if (!payload.ok())
        return Verdict::rejected(payload.problem());
    FieldReader item(items.first().toObject());
    const QString saleItemUuid = item.uuid(QStringLiteral("saleItemUuid"));
    const qint64 quantity = item.integer(QStringLiteral("quantity"), 1);
    if (!item.ok())
        return Verdict::rejected(item.problem());

    const Database& database = services.database;
    const std::optional<qint64> sale =
        database.integer(QStringLiteral("SELECT id FROM sales WHERE uuid = ? AND store_id = ?"),
                         {saleUuid, operation.storeId});
    if (!sale)
        return Verdict::rejected(QStringLiteral("Vente introuvable dans cette boutique."));
    Database::Rows sold =
        database.run(QStringLiteral("SELECT id, product_id, variant_id, quantity FROM sale_items"
                                    " WHERE uuid = ? AND sale_id = ?"),
                     {saleItemUuid, *sale});
    if (!sold.next())
        return Verdict::rejected(QStringLiteral("Cet article ne fait pas partie de la vente."));
    const qint64 saleItem = sold.value(0).toLongLong();
    const StockItem stockItem{sold.value(1).toLongLong(),
                              sold.isNull(2) ? noVariant : sold.value(2).toLongLong()};
    const qint64 returned =
        database
            .integer(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM sale_returns"
                                    " WHERE sale_item_id = ?"),
                     {saleItem})
            .value_or(0);
    const qint64 returnable = sold.value(3).toLongLong() - returned;
    if (quantity > returnable)
        return Verdict::rejected(
            returnable <= 0
                ? QStringLiteral("Cet article a déjà été entièrement retourné.")
                : QStringLiteral("Quantité retournée trop élevée : %1 au plus pour cet article.")
                      .arg(returnable));

    database.insert(
        QStringLiteral("INSERT INTO sale_returns (operation_uuid, sale_item_id, quantity,"
                       " refund_method, branch_id, register_id, occurred_at)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {operation.uuid, saleItem, quantity, refundMethod, operation.branchId, operation.registerId,
         operation.occurredAt});
    if (!services.stock.add(operation.storeId, operation.branchId, stockItem.productId,
                            stockItem.variantId, quantity))
        return Verdict::rejected(QStringLiteral("Le stock sortirait des limites."));
    return Verdict::accepted();
}

} // namespace kavenori::backoffice
