#include "backoffice/catalogue/office_catalogue.h"

#include "backoffice/catalogue/change_feed.h"
#include "backoffice/catalogue/search_text.h"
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

QVariant priceOrNull(const QJsonValue& price) {
    return price.isDouble() ? QVariant(price.toInteger()) : QVariant();
}

} // namespace

OfficeCatalogue::OfficeCatalogue(const Database& database, const ChangeFeed& feed)
    : _database(database), _feed(feed) {}

QString OfficeCatalogue::create(qint64 storeId, const QJsonObject& fields) const {
    const QJsonArray variants = fields.value(QStringLiteral("variants")).toArray();
    const QString type =
        fields.value(QStringLiteral("productType"))
            .toString(variants.isEmpty() ? QStringLiteral("simple") : QStringLiteral("variable"));
    Database::Transaction transaction(_database);
    _feed.lockStore(storeId);
    const QString uuid = newUuid();
    const qint64 product = _database.insert(
        QStringLiteral("INSERT INTO products (uuid, store_id, title_fr, title_ar, title_en, sku,"
                       " barcode, price, product_type, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?,"
                       " ?, ?)"),
        {uuid, storeId, text(fields, QStringLiteral("titleFr")),
         text(fields, QStringLiteral("titleAr")), text(fields, QStringLiteral("titleEn")),
         text(fields, QStringLiteral("sku")), text(fields, QStringLiteral("barcode")),
         fields.value(QStringLiteral("price")).toInteger(), type, timestampNow()});
    for (const QJsonValue& value : variants) {
        const QJsonObject variant = value.toObject();
        _database.insert(
            QStringLiteral("INSERT INTO variants (uuid, product_id, sku, barcode, size, color,"
                           " price) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {newUuid(), product, text(variant, QStringLiteral("sku")),
             text(variant, QStringLiteral("barcode")), text(variant, QStringLiteral("size")),
             text(variant, QStringLiteral("color")),
             priceOrNull(variant.value(QStringLiteral("price")))});
    }
    refreshSearchText(_database, product);
    _feed.productChanged(storeId, product);
    transaction.commit();
    return uuid;
}

bool OfficeCatalogue::setPrice(const QString& productUuid, qint64 price) const {
    Database::Transaction transaction(_database);
    const std::optional<ProductRef> product = find(productUuid);
    if (!product)
        return false;
    _feed.lockStore(product->storeId);
    _database.change(QStringLiteral("UPDATE products SET price = ?, updated_at = ? WHERE id = ?"),
                     {price, timestampNow(), product->id});
    _feed.productChanged(product->storeId, product->id);
    transaction.commit();
    return true;
}

bool OfficeCatalogue::remove(const QString& productUuid) const {
    Database::Transaction transaction(_database);
    const std::optional<ProductRef> product = find(productUuid);
    if (!product)
        return false;
    _feed.lockStore(product->storeId);
    _database.change(QStringLiteral("UPDATE products SET deleted = 1, updated_at = ? WHERE id = ?"),
                     {timestampNow(), product->id});
    _feed.productChanged(product->storeId, product->id);
    transaction.commit();
    return true;
}

std::optional<ProductRef> OfficeCatalogue::find(const QString& productUuid) const {
    if (!isUuidText(productUuid))
        return std::nullopt;
    Database::Rows row = _database.run(
        QStringLiteral("SELECT id, store_id, product_type FROM products WHERE uuid = ?"),
        {productUuid});
    if (!row.next())
        return std::nullopt;
    return ProductRef{row.value(0).toLongLong(), row.value(1).toLongLong(),
                      row.value(2).toString() == u"variable"};
}

std::optional<ProductRef> OfficeCatalogue::findInStore(qint64 storeId,
                                                       const QString& productUuid) const {
    std::optional<ProductRef> product = find(productUuid);
    if (!product || product->storeId != storeId)
        return std::nullopt;
    return product;
}

std::optional<qint64> OfficeCatalogue::variantOf(qint64 productId,
                                                 const QString& variantUuid) const {
    if (!isUuidText(variantUuid))
        return std::nullopt;
    return _database.integer(
        QStringLiteral("SELECT id FROM variants WHERE uuid = ? AND product_id = ?"),
        {variantUuid, productId});
}

} // namespace kavenori::backoffice
