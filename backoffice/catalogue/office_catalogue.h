#pragma once

// A store's products and their variants. Creating, editing and archiving a product
// are changes every branch sees; an archived product (products.deleted) is kept, so that
// its sales and returns still read, and registers receive it as deleted.

#include "backoffice/catalogue/product_draft.h"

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
    QString uuid;
    bool archived = false;
};

class OfficeCatalogue {
public:
    OfficeCatalogue(const Database& database, const ChangeFeed& feed);

    // Each returns the new product's uuid. Within a write transaction or not.
    QString create(qint64 storeId, const ProductDraft& draft) const;
    // See ProductDraft::fromFields.
    QString create(qint64 storeId, const QJsonObject& fields) const;
    // Writes the draft over the product: its texts, codes, price and type, its variants
    // (by uuid; a new one without), and takes away draft.removedVariantUuids. The caller
    // has checked the draft.
    void update(qint64 productId, const ProductDraft& draft) const;
    // False when there is no such product.
    bool setPrice(const QString& productUuid, qint64 price) const;
    // Archived products stay out of registers' catalogues until restored.
    bool remove(const QString& productUuid) const;
    void setArchived(qint64 productId, bool archived) const;

    // The product as its form shows it; none when there is no such product.
    std::optional<ProductDraft> draft(qint64 productId) const;
    // The same as a record for the audit: the draft's fields and whether it is archived.
    QJsonObject auditRecord(qint64 productId) const;
    // Whether sales, returns or stock adjustments name the variant.
    bool variantHasHistory(qint64 variantId) const;

    // Deleted products included: operations recorded offline may still name them.
    std::optional<ProductRef> find(const QString& productUuid) const;
    std::optional<ProductRef> findInStore(qint64 storeId, const QString& productUuid) const;
    std::optional<qint64> variantOf(qint64 productId, const QString& variantUuid) const;

private:
    void writeVariant(qint64 productId, const VariantDraft& variant) const;
    // Keys, change feed: what every write of a product ends with.
    void changed(qint64 storeId, qint64 productId) const;

    const Database& _database;
    const ChangeFeed& _feed;
};

} // namespace kavenori::backoffice
