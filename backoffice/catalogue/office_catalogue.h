#pragma once

// A store's products and their variants. Creating, editing and deleting a product
// are changes every branch sees; a deleted product is kept, marked deleted, so that
// its sales and returns still read.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class ChangeFeed;
class Database;

struct ProductRef {
    qint64 id = 0;
    qint64 storeId = 0;
    bool variable = false;
};

class OfficeCatalogue {
public:
    OfficeCatalogue(const Database& database, const ChangeFeed& feed);

    // fields: titleFr, titleAr, titleEn, sku, barcode, price, productType ("simple" or
    // "variable"; "variable" when absent and variants are given), variants: [{sku,
    // barcode, size, color, price?}]. Returns the new product's uuid.
    QString create(qint64 storeId, const QJsonObject& fields) const;
    // False when there is no such product.
    bool setPrice(const QString& productUuid, qint64 price) const;
    bool remove(const QString& productUuid) const;

    // Deleted products included: operations recorded offline may still name them.
    std::optional<ProductRef> find(const QString& productUuid) const;
    std::optional<ProductRef> findInStore(qint64 storeId, const QString& productUuid) const;
    std::optional<qint64> variantOf(qint64 productId, const QString& variantUuid) const;

private:
    const Database& _database;
    const ChangeFeed& _feed;
};

} // namespace kavenori::backoffice
