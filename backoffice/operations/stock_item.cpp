/*
 * Turns the product uuid and optional variant uuid of an operation into the internal ids that
 * stock is kept under. The product is sought in the given store and the variant under that
 * product, so each lookup narrows the next. A failure returns nothing and writes a message to the
 * problem pointer, which must therefore not be null; on success it is left untouched.
 */
#include "backoffice/catalogue/office_catalogue.h"
#include "backoffice/http/reply_language.h"
#include "backoffice/operations/operation_handlers.h"

namespace kavenori::backoffice {

std::optional<StockItem> resolveStockItem(const OperationServices& services, qint64 storeId,
                                          const QString& productUuid,
                                          const std::optional<QString>& variantUuid,
                                          WithoutVariant withoutVariant, QString* problem) {
    const std::optional<ProductRef> product = services.catalogue.findInStore(storeId, productUuid);
    if (!product) {
        *problem = say(u"Produit inconnu dans cette boutique.", u"منتج غير معروف في هذا المتجر.",
                       u"Unknown product in this store.");
        return std::nullopt;
    }
    if (!variantUuid) {
        // Both conditions are needed: a product without variants passes even under Refused, and a
        // variable one passes when the caller accepts its own row, as stock adjustments do.
        if (product->variable && withoutVariant == WithoutVariant::Refused) {
            *problem = say(u"Ce produit se vend par déclinaison : « variantUuid » est requis.",
                           u"يُباع هذا المنتج حسب النوع: « variantUuid » مطلوب.",
                           u"This product is sold by variant: “variantUuid” is required.");
            return std::nullopt;
        }
        return StockItem{product->id, noVariant};
    }
    const std::optional<qint64> variant = services.catalogue.variantOf(product->id, *variantUuid);
    if (!variant) {
        *problem = say(u"Déclinaison inconnue pour ce produit.", u"نوع غير معروف لهذا المنتج.",
                       u"Unknown variant for this product.");
        return std::nullopt;
    }
    return StockItem{product->id, *variant};
}

} // namespace kavenori::backoffice
