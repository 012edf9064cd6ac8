#pragma once

// Products as registers receive them, each with one branch's stock:
// {uuid, titleFr, titleAr, titleEn, sku, barcode, price, productType, stockQuantity,
//  variants: [{uuid, sku, barcode, size, color, price?, stockQuantity}], updatedAt}.
// A variable product's stockQuantity is the sum of its variants'.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

namespace kavenori::backoffice {

class Database;

struct ProductChanges {
    QJsonArray products; // current records, in the order of their last change
    QJsonArray deletedProductUuids;
};

// Products read a page at a time, in creation order.
struct ProductPage {
    QJsonArray products;
    qint64 lastId = 0; // where the next page starts; 0 once there is none
};

class OfficeProductRecords {
public:
    explicit OfficeProductRecords(const Database& database);

    // At most `limit` products of the store not deleted, created after the one of id
    // `afterId` (0 for the first page), in creation order.
    ProductPage current(qint64 storeId, qint64 branchId, qint64 afterId, int limit) const;
    // Each product of the store with a change the branch sees, numbered after `after` and
    // up to `upTo`, once.
    ProductChanges changed(qint64 storeId, qint64 branchId, qint64 after, qint64 upTo) const;
    // One product; empty once deleted.
    QJsonObject one(qint64 productId, qint64 branchId) const;

private:
    // Products picked by `selection`, SQL yielding (product_id, position) rows.
    ProductChanges read(const QString& selection, const QVariantList& values,
                        qint64 branchId) const;

    const Database& _database;
};

} // namespace kavenori::backoffice
