/*
 * Records the return of units from one line of an earlier sale and puts them back in stock. The
 * payload is checked first, then the sale is sought in the operation's store and the item in that
 * sale, and the quantity is held to what was sold less what has already come back. Only after
 * these checks are the return inserted and the stock raised, so a rejection has written nothing.
 */
#include "backoffice/database/database.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/http/reply_language.h"
#include "backoffice/operations/operation_handlers.h"

#include <QJsonArray>

namespace kavenori::backoffice {

Verdict applyReturn(const OperationContext& operation, const OperationServices& services) {
    FieldReader payload(operation.payload);
    const QString saleUuid = payload.uuid(QStringLiteral("saleUuid"));
    const QString refundMethod = payload.choice(
        QStringLiteral("refundMethod"), {QStringLiteral("CASH"), QStringLiteral("BANK_CARD")});
    const QJsonArray items = payload.array(QStringLiteral("items"));
    // Each check runs only if those before it passed, so items.first() is not reached on an empty
    // list.
    if (payload.ok() && items.size() != 1)
        payload.fail(say(u"Un retour porte sur exactement un article.",
                         u"يخص المرتجع صنفًا واحدًا بالضبط.", u"A return is for exactly one item."));
    if (payload.ok() && !items.first().isObject())
        payload.fail(say(u"L'article retourné doit être un objet.",
                         u"يجب أن يكون الصنف المرتجع كائنًا.",
                         u"The returned item must be an object."));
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
        return Verdict::rejected(say(u"Vente introuvable dans cette boutique.",
                                     u"البيع غير موجود في هذا المتجر.",
                                     u"Sale not found in this store."));
    // Tied to the sale found above: an item of another sale finds no row, even if its uuid exists.
    Database::Rows sold =
        database.run(QStringLiteral("SELECT id, product_id, variant_id, quantity FROM sale_items"
                                    " WHERE uuid = ? AND sale_id = ?"),
                     {saleItemUuid, *sale});
    if (!sold.next())
        return Verdict::rejected(say(u"Cet article ne fait pas partie de la vente.",
                                     u"هذا الصنف ليس من هذا البيع.",
                                     u"This item is not part of the sale."));
    const qint64 saleItem = sold.value(0).toLongLong();
    // Product and variant come from the sold line, not from the payload, so the units go back to
    // the stock they left. A NULL variant is turned back into noVariant.
    const StockItem stockItem{sold.value(1).toLongLong(),
                              sold.isNull(2) ? noVariant : sold.value(2).toLongLong()};
    const qint64 returned =
        database
            .integer(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM sale_returns"
                                    " WHERE sale_item_id = ?"),
                     {saleItem})
            .value_or(0);
    // With 5 sold and 2 returned before, 3 remain: asking for 4 is refused with "at most 3". Once
    // all 5 are back, 0 remain and the other message is given.
    const qint64 returnable = sold.value(3).toLongLong() - returned;
    if (quantity > returnable)
        return Verdict::rejected(
            returnable <= 0 ? say(u"Cet article a déjà été entièrement retourné.",
                                  u"تم إرجاع هذا الصنف بالكامل من قبل.",
                                  u"This item has already been returned in full.")
                            : say(u"Quantité retournée trop élevée : %1 au plus pour cet article.",
                                  u"الكمية المرتجعة مرتفعة جدًا: %1 على الأكثر لهذا الصنف.",
                                  u"Returned quantity too high: at most %1 for this item.")
                                  .arg(returnable));

    // The branch is the one taking the goods back, which may differ from the selling one since the
    // sale is sought across the store; the stock raised below is that branch's.
    database.insert(
        QStringLiteral("INSERT INTO sale_returns (operation_uuid, sale_item_id, quantity,"
                       " refund_method, branch_id, register_id, occurred_at)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {operation.uuid, saleItem, quantity, refundMethod, operation.branchId, operation.registerId,
         operation.occurredAt});
    // Goods that came back did come back: a stock already at its bound stays there.
    services.stock.add(operation.storeId, operation.branchId, stockItem.productId,
                       stockItem.variantId, quantity);
    // No sale id is given, so the answer to a return carries no sale record.
    return Verdict::accepted();
}

} // namespace kavenori::backoffice
