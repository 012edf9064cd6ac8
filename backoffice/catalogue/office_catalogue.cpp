/*
 * Writes products with their variants and finds them again for the office. A write opens a
 * transaction, locks the store, changes the rows, reports the product to the change feed and
 * commits, so registers and the catalogue search learn of it together with the data. create() and
 * update() share writeVariant() and changed(). Drafts are written as given: codes, lengths and
 * prices have to be checked by the caller beforehand.
 */
#include "backoffice/catalogue/office_catalogue.h"

#include "backoffice/catalogue/change_feed.h"
#include "backoffice/catalogue/product_keys.h"
#include "backoffice/database/database.h"
#include "backoffice/identifiers.h"

#include <QJsonArray>

namespace kavenori::backoffice {

namespace {

// A missing text is stored as an empty one.
QString text(const QJsonObject& fields, const QString& name) {
    const QString value = fields.value(name).toString();
    return value.isNull() ? QStringLiteral("") : value;
}

// Drafts can hold null strings, for example when default-constructed; the text columns get "" for
// them.
QString stored(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

// No price is stored as NULL, which keeps it distinct from a price of 0.
QVariant priceOrNull(const std::optional<qint64>& price) {
    return price ? QVariant(*price) : QVariant();
}

QString productType(bool variable) {
    return variable ? QStringLiteral("variable") : QStringLiteral("simple");
}

QJsonValue priceValue(const std::optional<qint64>& price) {
    return price ? QJsonValue(*price) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Reports no errors: a missing field or one of another type becomes an empty text, and a price
// that is not a whole number becomes 0. Fields must therefore be checked before they come here.
ProductDraft ProductDraft::fromFields(const QJsonObject& fields) {
    ProductDraft draft;
    draft.titleFr = text(fields, QStringLiteral("titleFr"));
    draft.titleAr = text(fields, QStringLiteral("titleAr"));
    draft.titleEn = text(fields, QStringLiteral("titleEn"));
    draft.sku = text(fields, QStringLiteral("sku"));
    draft.barcode = text(fields, QStringLiteral("barcode"));
    draft.price = fields.value(QStringLiteral("price")).toInteger();
    const QJsonArray variants = fields.value(QStringLiteral("variants")).toArray();
    for (const QJsonValue& value : variants) {
        const QJsonObject variant = value.toObject();
        const QJsonValue price = variant.value(QStringLiteral("price"));
        // The uuid stays empty, which makes writeVariant() insert the variant as a new one. A
        // price that is absent or null leaves the variant without its own.
        draft.variants.append({{},
                               text(variant, QStringLiteral("sku")),
                               text(variant, QStringLiteral("barcode")),
                               text(variant, QStringLiteral("size")),
                               text(variant, QStringLiteral("color")),
                               price.isDouble() ? std::optional(price.toInteger()) : std::nullopt});
    }
    // A productType that is given wins, and a text other than "variable" means simple. Without
    // one, the presence of variants decides.
    draft.variable = fields.value(QStringLiteral("productType"))
                         .toString(variants.isEmpty() ? QStringLiteral("simple")
                                                      : QStringLiteral("variable")) == u"variable";
    return draft;
}

OfficeCatalogue::OfficeCatalogue(const Database& database, const ChangeFeed& feed)
    : _database(database), _feed(feed) {}

QString OfficeCatalogue::create(qint64 storeId, const QJsonObject& fields) const {
    return create(storeId, ProductDraft::fromFields(fields));
}

// Returns the uuid made here, by which the product is found later. The product is inserted first
// because its variants need its id, and changed() comes last so that the keys are refreshed from
// the finished rows.
QString OfficeCatalogue::create(qint64 storeId, const ProductDraft& draft) const {
    Database::Transaction transaction(_database);
    _feed.lockStore(storeId);
    const QString uuid = newUuid();
    const qint64 product = _database.insert(
        QStringLiteral("INSERT INTO products (uuid, store_id, title_fr, title_ar, title_en, sku,"
                       " barcode, price, product_type, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?,"
                       " ?, ?)"),
        {uuid, storeId, stored(draft.titleFr), stored(draft.titleAr), stored(draft.titleEn),
         stored(draft.sku), stored(draft.barcode), draft.price, productType(draft.variable),
         timestampNow()});
    for (const VariantDraft& variant : draft.variants)
        writeVariant(product, variant);
    changed(storeId, product);
    transaction.commit();
    return uuid;
}

// Overwrites the product's texts, codes, price and type, so the draft must be complete and not
// just hold what changed. Variants with a uuid are updated, those without are added, and those in
// neither list stay as they are: leaving a variant out does not remove it.
void OfficeCatalogue::update(qint64 productId, const ProductDraft& draft) const {
    Database::Transaction transaction(_database);
    // An unknown product gives 0. With no store of that number, productChanged() throws and the
    // commit is not reached.
    const qint64 storeId =
        _database.integer(QStringLiteral("SELECT store_id FROM products WHERE id = ?"), {productId})
            .value_or(0);
    _feed.lockStore(storeId);
    _database.change(QStringLiteral("UPDATE products SET title_fr = ?, title_ar = ?, title_en = ?,"
                                    " sku = ?, barcode = ?, price = ?, product_type = ?,"
                                    " updated_at = ? WHERE id = ?"),
                     {stored(draft.titleFr), stored(draft.titleAr), stored(draft.titleEn),
                      stored(draft.sku), stored(draft.barcode), draft.price,
                      productType(draft.variable), timestampNow(), productId});
    // Removal does not look at sales or adjustments, so the caller asks variantHasHistory() first.
    // A uuid that is not of this product's variants is passed over.
    for (const QString& removed : draft.removedVariantUuids) {
        const std::optional<qint64> variant = variantOf(productId, removed);
        if (!variant)
            continue;
        // The variant's stock rows go first, so that none is left pointing at a deleted variant.
        _database.change(
            QStringLiteral("DELETE FROM stock WHERE product_id = ? AND variant_id = ?"),
            {productId, *variant});
        _database.change(QStringLiteral("DELETE FROM variants WHERE id = ?"), {*variant});
    }
    for (const VariantDraft& variant : draft.variants)
        writeVariant(productId, variant);
    changed(storeId, productId);
    transaction.commit();
}

// An empty uuid means a new variant, which gets its uuid here; otherwise the existing row is
// updated.
void OfficeCatalogue::writeVariant(qint64 productId, const VariantDraft& variant) const {
    // Both statements below begin with these five columns in this order and append their own
    // values, so a new column has to be added to the list and to both of them.
    const QVariantList fields{stored(variant.sku), stored(variant.barcode), stored(variant.size),
                              stored(variant.color), priceOrNull(variant.price)};
    if (variant.uuid.isEmpty()) {
        _database.insert(QStringLiteral("INSERT INTO variants (sku, barcode, size, color, price,"
                                        " uuid, product_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         fields + QVariantList{newUuid(), productId});
        return;
    }
    // The product id in the condition keeps a draft from changing another product's variant: such
    // a uuid matches no row.
    _database.change(QStringLiteral("UPDATE variants SET sku = ?, barcode = ?, size = ?, color = ?,"
                                    " price = ? WHERE uuid = ? AND product_id = ?"),
                     fields + QVariantList{variant.uuid, productId});
}

// For writes that may alter titles or codes. Runs inside the caller's transaction, after the rows
// are written, so whoever sees the new feed number also sees the refreshed keys.
void OfficeCatalogue::changed(qint64 storeId, qint64 productId) const {
    refreshProductKeys(_database, productId);
    _feed.productChanged(storeId, productId);
}

// False when no product has this uuid. Changes the product's own price and leaves its variants'
// prices alone. An archived product is found and changed too.
bool OfficeCatalogue::setPrice(const QString& productUuid, qint64 price) const {
    Database::Transaction transaction(_database);
    const std::optional<ProductRef> product = find(productUuid);
    if (!product)
        return false;
    _feed.lockStore(product->storeId);
    _database.change(QStringLiteral("UPDATE products SET price = ?, updated_at = ? WHERE id = ?"),
                     {price, timestampNow(), product->id});
    // Goes straight to the feed without changed(), since a price is not part of the titles and
    // codes that are searched.
    _feed.productChanged(product->storeId, product->id);
    transaction.commit();
    return true;
}

// Archives the product instead of deleting it: its row, variants and stock stay, and its codes
// remain held. False when the uuid is unknown.
bool OfficeCatalogue::remove(const QString& productUuid) const {
    const std::optional<ProductRef> product = find(productUuid);
    if (!product)
        return false;
    // The look-up above ran outside the transaction, so setArchived() reads the store again inside
    // its own.
    setArchived(product->id, true);
    return true;
}

// Archives with true and brings back with false. The change is numbered even if the product was
// already in that state.
void OfficeCatalogue::setArchived(qint64 productId, bool archived) const {
    Database::Transaction transaction(_database);
    // As in update(), an unknown product leads to store 0 and to productChanged() throwing.
    const qint64 storeId =
        _database.integer(QStringLiteral("SELECT store_id FROM products WHERE id = ?"), {productId})
            .value_or(0);
    _feed.lockStore(storeId);
    _database.change(QStringLiteral("UPDATE products SET deleted = ?, updated_at = ? WHERE id = ?"),
                     {int(archived), timestampNow(), productId});
    _feed.productChanged(storeId, productId);
    transaction.commit();
}

// The stored product in the form update() takes: variants carry their uuids, so writing the draft
// back updates them instead of adding copies. Reads archived products too, without saying that
// they are.
std::optional<ProductDraft> OfficeCatalogue::draft(qint64 productId) const {
    Database::Rows row = _database.run(
        QStringLiteral("SELECT title_fr, title_ar, title_en, sku, barcode, price, product_type"
                       " FROM products WHERE id = ?"),
        {productId});
    if (!row.next())
        return std::nullopt;
    ProductDraft draft;
    draft.titleFr = row.value(0).toString();
    draft.titleAr = row.value(1).toString();
    draft.titleEn = row.value(2).toString();
    draft.sku = row.value(3).toString();
    draft.barcode = row.value(4).toString();
    draft.price = row.value(5).toLongLong();
    draft.variable = row.value(6).toString() == u"variable";
    Database::Rows variants =
        _database.run(QStringLiteral("SELECT uuid, sku, barcode, size, color, price FROM variants"
                                     " WHERE product_id = ? ORDER BY id"),
                      {productId});
    // A NULL price is tested for explicitly, because toLongLong() would turn it into 0, a real
    // price.
    while (variants.next())
        draft.variants.append(
            {variants.value(0).toString(), variants.value(1).toString(),
             variants.value(2).toString(), variants.value(3).toString(),
             variants.value(4).toString(),
             variants.isNull(5) ? std::nullopt : std::optional(variants.value(5).toLongLong())});
    return draft;
}

// A snapshot of the rows as they are now, so a before-and-after pair takes one call ahead of the
// write and one after it. Empty when the product does not exist.
QJsonObject OfficeCatalogue::auditRecord(qint64 productId) const {
    const std::optional<ProductDraft> found = draft(productId);
    if (!found)
        return {};
    QJsonArray variants;
    for (const VariantDraft& variant : found->variants)
        variants.append(QJsonObject{{QStringLiteral("uuid"), variant.uuid},
                                    {QStringLiteral("sku"), variant.sku},
                                    {QStringLiteral("barcode"), variant.barcode},
                                    {QStringLiteral("size"), variant.size},
                                    {QStringLiteral("color"), variant.color},
                                    {QStringLiteral("price"), priceValue(variant.price)}});
    // Read separately, as a draft does not carry this flag.
    const bool archived =
        _database.integer(QStringLiteral("SELECT deleted FROM products WHERE id = ?"), {productId})
            .value_or(0) != 0;
    return {{QStringLiteral("titleFr"), found->titleFr},
            {QStringLiteral("titleAr"), found->titleAr},
            {QStringLiteral("titleEn"), found->titleEn},
            {QStringLiteral("sku"), found->sku},
            {QStringLiteral("barcode"), found->barcode},
            {QStringLiteral("price"), found->price},
            {QStringLiteral("productType"), productType(found->variable)},
            {QStringLiteral("variants"), variants},
            {QStringLiteral("archived"), archived}};
}

// One row in one of the three tables is enough: counts of 0, 1 and 0 add up to 1 and give true.
// The id is bound three times, once per placeholder.
bool OfficeCatalogue::variantHasHistory(qint64 variantId) const {
    return _database
               .integer(QStringLiteral(
                            "SELECT (SELECT COUNT(*) FROM sale_items WHERE variant_id = ?)"
                            " + (SELECT COUNT(*) FROM stock_adjustments WHERE variant_id = ?)"
                            " + (SELECT COUNT(*) FROM office_stock_changes WHERE variant_id = ?)"),
                        {variantId, variantId, variantId})
               .value_or(0) > 0;
}

// Text that is not a uuid is answered without a query. Archived products are found as well, so a
// caller that must leave them out has to look at the reference's last field.
std::optional<ProductRef> OfficeCatalogue::find(const QString& productUuid) const {
    if (!isUuidText(productUuid))
        return std::nullopt;
    Database::Rows row = _database.run(
        QStringLiteral("SELECT id, store_id, product_type, uuid, deleted FROM products"
                       " WHERE uuid = ?"),
        {productUuid});
    if (!row.next())
        return std::nullopt;
    return ProductRef{row.value(0).toLongLong(), row.value(1).toLongLong(),
                      row.value(2).toString() == u"variable", row.value(3).toString(),
                      row.value(4).toInt() != 0};
}

// Another store's product gets the same answer as an unknown one, so callers cannot tell the two
// apart.
std::optional<ProductRef> OfficeCatalogue::findInStore(qint64 storeId,
                                                       const QString& productUuid) const {
    std::optional<ProductRef> product = find(productUuid);
    if (!product || product->storeId != storeId)
        return std::nullopt;
    return product;
}

// The uuid has to belong to a variant of this very product; one of another product gives none.
std::optional<qint64> OfficeCatalogue::variantOf(qint64 productId,
                                                 const QString& variantUuid) const {
    if (!isUuidText(variantUuid))
        return std::nullopt;
    return _database.integer(
        QStringLiteral("SELECT id FROM variants WHERE uuid = ? AND product_id = ?"),
        {variantUuid, productId});
}

} // namespace kavenori::backoffice
