/*
 * Loads a store's codes into two maps, from sku and from barcode to their holder, with a
 * description per product. Both factories fill the book through read(), which takes products first
 * and then variants. Storing and looking up go through the same codeKey(), which is what makes
 * differently typed codes meet. Once loaded, the book does not follow the database; callers add
 * codes with the hold methods.
 */
#include "backoffice/catalogue/code_book.h"

#include "backoffice/catalogue/product_keys.h"
#include "backoffice/database/database.h"

namespace kavenori::backoffice {

namespace {

// Sku "R1" with title "Robe" gives "R1 (Robe)".
QString description(const QString& sku, const QString& title) {
    return title.isEmpty() ? sku : QStringLiteral("%1 (%2)").arg(sku, title);
}

} // namespace

CodeBook CodeBook::ofStore(const Database& database, qint64 storeId) {
    CodeBook book;
    // The same filter serves both queries, because the variants' query joins products as p too.
    book.read(database, QStringLiteral("p.store_id = ?"), QStringLiteral("p.store_id = ?"),
              {storeId});
    return book;
}

// The list mixes skus and barcodes, so a code is looked for as both. A row found by one of its
// codes brings in the other as well.
CodeBook CodeBook::ofCodes(const Database& database, qint64 storeId, const QStringList& codes) {
    CodeBook book;
    for (const QString& code : codes) {
        const QString key = codeKey(code);
        if (key.isEmpty())
            continue;
        book.read(database,
                  QStringLiteral("p.store_id = ? AND (p.sku_key = ? OR p.barcode_key = ?)"),
                  QStringLiteral("p.store_id = ? AND (v.sku_key = ? OR v.barcode_key = ?)"),
                  {storeId, key, key});
    }
    return book;
}

// Both filters are run with the same `values`, so they need the same placeholders in the same
// order. Archived products are not filtered out, as they still hold their codes.
void CodeBook::read(const Database& database, const QString& productFilter,
                    const QString& variantFilter, const QVariantList& values) {
    Database::Rows products = database.run(
        QStringLiteral("SELECT p.id, p.sku, p.barcode, p.title_fr FROM products p WHERE %1")
            .arg(productFilter),
        values);
    while (products.next()) {
        const CodeHolder holder{products.value(0).toLongLong(), 0};
        const QString sku = products.value(1).toString();
        const QString text = description(sku, products.value(3).toString());
        holdSku(sku, holder, text);
        holdBarcode(products.value(2).toString(), holder, text);
    }
    Database::Rows variants = database.run(
        QStringLiteral("SELECT v.product_id, v.id, v.sku, v.barcode, p.sku, p.title_fr FROM"
                       " variants v JOIN products p ON p.id = v.product_id WHERE %1")
            .arg(variantFilter),
        values);
    while (variants.next()) {
        const CodeHolder holder{variants.value(0).toLongLong(), variants.value(1).toLongLong()};
        // Descriptions are kept by product id, so a variant is described by its product's sku and
        // title, not its own.
        const QString text =
            description(variants.value(4).toString(), variants.value(5).toString());
        holdSku(variants.value(2).toString(), holder, text);
        holdBarcode(variants.value(3).toString(), holder, text);
    }
}

std::optional<CodeHolder> CodeBook::skuHolder(const QString& sku) const {
    const auto found = _skus.constFind(codeKey(sku));
    return found == _skus.constEnd() ? std::nullopt : std::optional(*found);
}

std::optional<CodeHolder> CodeBook::barcodeHolder(const QString& barcode) const {
    const auto found = _barcodes.constFind(codeKey(barcode));
    return found == _barcodes.constEnd() ? std::nullopt : std::optional(*found);
}

// Empty for a product the book holds no code of.
QString CodeBook::describe(const CodeHolder& holder) const {
    return _descriptions.value(holder.productId);
}

// A later holder replaces an earlier one without notice, so ask skuHolder() first to detect a
// clash. Blank codes are not held, so many items may go without one.
void CodeBook::holdSku(const QString& sku, const CodeHolder& holder, const QString& text) {
    if (sku.trimmed().isEmpty())
        return;
    _skus.insert(codeKey(sku), holder);
    _descriptions.insert(holder.productId, text);
}

// Kept apart from the skus: one item's barcode may equal another's sku.
void CodeBook::holdBarcode(const QString& barcode, const CodeHolder& holder, const QString& text) {
    if (barcode.trimmed().isEmpty())
        return;
    _barcodes.insert(codeKey(barcode), holder);
    _descriptions.insert(holder.productId, text);
}

} // namespace kavenori::backoffice
