#include "backoffice/catalogue/office_catalogue.h"
#include "backoffice/operations/operation_handlers.h"

namespace kavenori::backoffice {

std::optional<StockItem> resolveStockItem(const OperationServices& services, qint64 storeId,
                                          const QString& productUuid,
                                          const std::optional<QString>& variantUuid,
                                          QString* problem) {
    const std::optional<ProductRef> product = services.catalogue.findInStore(storeId, productUuid);
    if (!product) {
        *problem = QStringLiteral("Produit inconnu dans cette boutique.");
        return std::nullopt;
    }
    if (!variantUuid) {
        if (product->variable) {
            *problem =
                QStringLiteral("Ce produit se vend par déclinaison : « variantUuid » est requis.");
            return std::nullopt;
        }
        return StockItem{product->id, noVariant};
    }
    const std::optional<qint64> variant = services.catalogue.variantOf(product->id, *variantUuid);
    if (!variant) {
        *problem = QStringLiteral("Déclinaison inconnue pour ce produit.");
        return std::nullopt;
    }
    return StockItem{product->id, *variant};
}

} // namespace kavenori::backoffice
