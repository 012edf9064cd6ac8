/*
 * Applies one stock adjustment: the payload is read and checked, the product and variant are
 * resolved within the operation's store, the adjustment is recorded as a row, and the branch's
 * stock is moved by the delta. The first step that fails decides the message of the rejection.
 */
#include "backoffice/amounts.h"
#include "backoffice/database/database.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/http/reply_language.h"
#include "backoffice/operations/operation_handlers.h"

namespace kavenori::backoffice {

Verdict applyStockAdjustment(const OperationContext& operation, const OperationServices& services) {
    FieldReader payload(operation.payload);
    const QString productUuid = payload.uuid(QStringLiteral("productUuid"));
    const std::optional<QString> variantUuid = payload.optionalUuid(QStringLiteral("variantUuid"));
    const qint64 delta = payload.nonZeroInteger(QStringLiteral("delta"));
    if (!payload.ok())
        return Verdict::rejected(payload.problem());
    QString problem;
    // With OwnRow, a product that has variants may be adjusted without naming one; the delta then
    // goes to the product's own row.
    const std::optional<StockItem> item = resolveStockItem(
        services, operation.storeId, productUuid, variantUuid, WithoutVariant::OwnRow, &problem);
    if (!item)
        return Verdict::rejected(problem);

    // The table holds a missing variant as null, while the stock call below takes the noVariant
    // value itself.
    services.database.insert(
        QStringLiteral("INSERT INTO stock_adjustments (operation_uuid, branch_id, register_id,"
                       " product_id, variant_id, delta, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {operation.uuid, operation.branchId, operation.registerId, item->productId,
         item->variantId == noVariant ? QVariant() : QVariant(item->variantId), delta,
         operation.occurredAt});
    // The adjustment row is already inserted at this point and is not taken back here on refusal,
    // so undoing it rests with the caller.
    if (!services.stock.add(operation.storeId, operation.branchId, item->productId, item->variantId,
                            delta))
        return Verdict::rejected(
            say(u"Le stock sortirait des limites (%1 au plus dans un sens ou l'autre).",
                u"سيخرج المخزون عن الحدود (%1 على الأكثر في أي اتجاه).",
                u"The stock would go out of range (at most %1 either way).")
                .arg(largestAmount));
    return Verdict::accepted();
}

} // namespace kavenori::backoffice
