/*
 * Builds the product records sent to registers for one branch. The three public methods differ
 * only in the SQL selection they hand to read(), which yields product ids with a position. read()
 * joins that selection to stock, then variants, then products, in that order, because each stage
 * is embedded in the next one's JSON. Nothing is cached between calls: each one queries the
 * database afresh.
 */
#include "backoffice/catalogue/office_product_records.h"

#include "backoffice/amounts.h"
#include "backoffice/catalogue/stock_book.h"
#include "backoffice/database/database.h"

#include <QHash>

namespace kavenori::backoffice {

namespace {

// Quantities are gathered here before any record is built. A key that is absent reads as 0, so a
// product or variant with no stock row at the branch gets stockQuantity 0.
struct StockAtBranch {
    QHash<qint64, qint64> byProduct; // every row of the product summed
    QHash<qint64, qint64> byVariant;
};

} // namespace

// Only a reference is kept, so the database must outlive this object.
OfficeProductRecords::OfficeProductRecords(const Database& database) : _database(database) {}

ProductPage OfficeProductRecords::current(qint64 storeId, qint64 branchId, qint64 afterId,
                                          int limit) const {
    // The inner SELECT applies the limit before MAX looks at the ids. With products 3, 5 (deleted)
    // and 9, afterId 0 and limit 2, the page holds 3 and 9 and lastId is 9.
    const std::optional<qint64> lastId =
        _database.integer(QStringLiteral("SELECT MAX(id) FROM (SELECT id FROM products"
                                         " WHERE store_id = ? AND deleted = 0 AND id > ?"
                                         " ORDER BY id LIMIT ?) page"),
                          {storeId, afterId, limit});
    // The default lastId of 0 marks the end. Passed back as afterId it would start again at the
    // first page, so a caller has to stop here.
    if (!lastId)
        return {};
    // The page is now bounded by lastId instead of a LIMIT, so read() can repeat the selection in
    // each of its queries. Using id as position gives creation order.
    return {read(QStringLiteral("SELECT id AS product_id, id AS position FROM products"
                                " WHERE store_id = ? AND deleted = 0 AND id > ? AND id <= ?"),
                 {storeId, afterId, *lastId}, branchId)
                .products,
            *lastId};
}

ProductChanges OfficeProductRecords::changed(qint64 storeId, qint64 branchId, qint64 after,
                                             qint64 upTo) const {
    // Grouping folds repeated changes into one row at the latest: changes 4, 7 and 9 of one
    // product yield it once, at position 9. A change with a null branch_id counts for every
    // branch, while one naming another branch is left out.
    return read(QStringLiteral("SELECT product_id, MAX(seq) AS position FROM product_changes"
                               " WHERE store_id = ? AND seq > ? AND seq <= ?"
                               " AND (branch_id IS NULL OR branch_id = ?) GROUP BY product_id"),
                {storeId, after, upTo, branchId}, branchId);
}

QJsonObject OfficeProductRecords::one(qint64 productId, qint64 branchId) const {
    // No deleted filter is needed in this selection, since read() puts a deleted product's uuid in
    // the other list and leaves products empty.
    const ProductChanges found =
        read(QStringLiteral("SELECT id AS product_id, id AS position FROM products WHERE id = ?"),
             {productId}, branchId);
    return found.products.isEmpty() ? QJsonObject() : found.products.first().toObject();
}

ProductChanges OfficeProductRecords::read(const QString& selection, const QVariantList& values,
                                          qint64 branchId) const {
    // The selection becomes a derived table named picked, which the joins below refer to. Each
    // query repeats it and so must bind its values again.
    const QString picked = QStringLiteral("(%1) picked").arg(selection);

    StockAtBranch stock;
    // branchId is bound last because its placeholder stands after those of the selection in the
    // finished SQL.
    Database::Rows stockRows = _database.run(
        QStringLiteral("SELECT st.product_id, st.variant_id, st.quantity FROM %1"
                       " JOIN stock st ON st.product_id = picked.product_id AND st.branch_id = ?")
            .arg(picked),
        values + QVariantList{branchId});
    while (stockRows.next()) {
        const qint64 quantity = stockRows.value(2).toLongLong();
        // A new key starts at 0. Rows of 4 and 6 for two variants bring the product to 10, added
        // through cappedSum rather than a plain +.
        qint64& productTotal = stock.byProduct[stockRows.value(0).toLongLong()];
        productTotal = cappedSum(productTotal, quantity);
        // A row without a variant counts towards the product's total only.
        if (const qint64 variant = stockRows.value(1).toLongLong(); variant != noVariant)
            stock.byVariant[variant] = quantity;
    }

    QHash<qint64, QJsonArray> variants;
    Database::Rows variantRows = _database.run(
        QStringLiteral("SELECT v.product_id, v.id, v.uuid, v.sku, v.barcode, v.size, v.color,"
                       " v.price FROM %1 JOIN variants v ON v.product_id = picked.product_id"
                       " ORDER BY v.id")
            .arg(picked),
        values);
    while (variantRows.next()) {
        QJsonObject variant{{QStringLiteral("uuid"), variantRows.value(2).toString()},
                            {QStringLiteral("sku"), variantRows.value(3).toString()},
                            {QStringLiteral("barcode"), variantRows.value(4).toString()},
                            {QStringLiteral("size"), variantRows.value(5).toString()},
                            {QStringLiteral("color"), variantRows.value(6).toString()},
                            {QStringLiteral("stockQuantity"),
                             stock.byVariant.value(variantRows.value(1).toLongLong())}};
        // The key is left out when the column is null, because toLongLong() would turn null into a
        // price of 0 instead of leaving the product's price to apply.
        if (!variantRows.isNull(7))
            variant.insert(QStringLiteral("price"), variantRows.value(7).toLongLong());
        variants[variantRows.value(0).toLongLong()].append(variant);
    }

    ProductChanges result;
    Database::Rows productRows = _database.run(
        QStringLiteral("SELECT p.id, p.uuid, p.title_fr, p.title_ar, p.title_en, p.sku, p.barcode,"
                       " p.price, p.product_type, p.updated_at, p.deleted FROM %1"
                       " JOIN products p ON p.id = picked.product_id ORDER BY picked.position")
            .arg(picked),
        values);
    while (productRows.next()) {
        const qint64 id = productRows.value(0).toLongLong();
        const QString uuid = productRows.value(1).toString();
        // A deleted product is reported by uuid alone; its stock and variants, although already
        // read, are dropped.
        if (productRows.value(10).toInt() != 0) {
            result.deletedProductUuids.append(uuid);
            continue;
        }
        result.products.append(
            QJsonObject{{QStringLiteral("uuid"), uuid},
                        {QStringLiteral("titleFr"), productRows.value(2).toString()},
                        {QStringLiteral("titleAr"), productRows.value(3).toString()},
                        {QStringLiteral("titleEn"), productRows.value(4).toString()},
                        {QStringLiteral("sku"), productRows.value(5).toString()},
                        {QStringLiteral("barcode"), productRows.value(6).toString()},
                        {QStringLiteral("price"), productRows.value(7).toLongLong()},
                        {QStringLiteral("productType"), productRows.value(8).toString()},
                        {QStringLiteral("stockQuantity"), stock.byProduct.value(id)},
                        {QStringLiteral("variants"), variants.value(id)},
                        {QStringLiteral("updatedAt"), productRows.value(9).toString()}});
    }
    return result;
}

} // namespace kavenori::backoffice
