/*
 * Writes a store's catalogue as CSV, with the stock of one branch, and hands it out piece by
 * piece. exportCatalogue() sends the header line, then asks writePage() for one page after
 * another, passing the last id of each page as the start of the next. Within a page, stock and
 * variants are read into hashes first, so each product line can be followed directly by its
 * variants. The export ends when no product is left or when the receiver returns false.
 */
#include "backoffice/catalogue/catalogue_export.h"

#include "backoffice/catalogue/csv_table.h"
#include "backoffice/catalogue/stock_book.h"
#include "backoffice/database/database.h"

#include <QHash>
#include <QList>

namespace kavenori::backoffice {

namespace {

// Bounds how much is held in memory at once: the hashes and the text cover one page of products,
// plus their variants.
constexpr int productsPerPage = 1000;
constexpr QChar separator = u';';

// Both kinds of line in writePage() fill their cells in this order, so a column added or moved
// here must be changed in both.
const QStringList exportColumns{QStringLiteral("sku"),           QStringLiteral("barcode"),
                                QStringLiteral("titleFr"),       QStringLiteral("titleAr"),
                                QStringLiteral("titleEn"),       QStringLiteral("price"),
                                QStringLiteral("stockQuantity"), QStringLiteral("parentSku"),
                                QStringLiteral("size"),          QStringLiteral("color")};

// The cell stays empty when the branch has no stock row or the quantity is negative; a real 0 is
// written as "0".
QString stockCell(const QHash<QPair<qint64, qint64>, qint64>& stock, qint64 productId,
                  qint64 variantId) {
    const auto found = stock.constFind({productId, variantId});
    if (found == stock.constEnd() || *found < 0)
        return {};
    return QString::number(*found);
}

// One page of products (ids after `afterId`) as lines; the last id read, 0 once none.
qint64 writePage(const Database& database, qint64 storeId, qint64 branchId, qint64 afterId,
                 QString* lines) {
    // The limit sits in the inner query, because applied beside MAX it would act on the single
    // result row. With ids 1 to 2500 and no gaps, the pages end at 1000, 2000 and 2500. With
    // nothing left MAX is NULL, which has to come back as none for the export to end.
    const std::optional<qint64> lastId =
        database.integer(QStringLiteral("SELECT MAX(id) FROM (SELECT id FROM products"
                                        " WHERE store_id = ? AND deleted = 0 AND id > ?"
                                        " ORDER BY id LIMIT ?) page"),
                         {storeId, afterId, productsPerPage});
    if (!lastId)
        return 0;
    // In the order of the placeholders shared by the next three queries. The fixed upper id keeps
    // them on the same page without repeating the limit.
    const QVariantList range{storeId, afterId, *lastId};
    // Keyed by product and variant, with noVariant for the product itself. Rows of deleted
    // products may be read too, but no line looks them up.
    QHash<QPair<qint64, qint64>, qint64> stock;
    Database::Rows stockRows = database.run(
        QStringLiteral("SELECT s.product_id, s.variant_id, s.quantity FROM stock s JOIN products p"
                       " ON p.id = s.product_id WHERE p.store_id = ? AND p.id > ? AND p.id <= ?"
                       " AND s.branch_id = ?"),
        range + QVariantList{branchId});
    while (stockRows.next())
        stock.insert({stockRows.value(0).toLongLong(), stockRows.value(1).toLongLong()},
                     stockRows.value(2).toLongLong());
    QHash<qint64, QList<QStringList>> variants;
    Database::Rows variantRows = database.run(
        QStringLiteral("SELECT v.product_id, v.id, v.sku, v.barcode, v.price, p.sku, v.size,"
                       " v.color FROM variants v JOIN products p ON p.id = v.product_id"
                       " WHERE p.store_id = ? AND p.id > ? AND p.id <= ? AND p.deleted = 0"
                       " ORDER BY v.id"),
        range);
    while (variantRows.next()) {
        const qint64 product = variantRows.value(0).toLongLong();
        // A variant leaves the titles empty and names its product in parentSku. A null price gives
        // an empty cell rather than 0.
        variants[product].append(
            {guardedCell(variantRows.value(2).toString()),
             guardedCell(variantRows.value(3).toString()), QString(), QString(), QString(),
             variantRows.isNull(4) ? QString() : QString::number(variantRows.value(4).toLongLong()),
             stockCell(stock, product, variantRows.value(1).toLongLong()),
             guardedCell(variantRows.value(5).toString()),
             guardedCell(variantRows.value(6).toString()),
             guardedCell(variantRows.value(7).toString())});
    }
    Database::Rows products = database.run(
        QStringLiteral("SELECT id, sku, barcode, title_fr, title_ar, title_en, price FROM products"
                       " WHERE store_id = ? AND deleted = 0 AND id > ? AND id <= ? ORDER BY id"),
        range);
    while (products.next()) {
        const qint64 id = products.value(0).toLongLong();
        *lines += csvLine(
            {guardedCell(products.value(1).toString()), guardedCell(products.value(2).toString()),
             guardedCell(products.value(3).toString()), guardedCell(products.value(4).toString()),
             guardedCell(products.value(5).toString()),
             QString::number(products.value(6).toLongLong()), stockCell(stock, id, noVariant),
             QString(), QString(), QString()},
            separator);
        // A product without variants gets an empty list here, so nothing follows its line.
        for (const QStringList& variant : variants.value(id))
            *lines += csvLine(variant, separator);
    }
    return *lastId;
}

} // namespace

// The three leading bytes are the UTF-8 byte order mark, which lets spreadsheets read accents and
// Arabic correctly. An empty catalogue still gets its header line.
void exportCatalogue(const Database& database, qint64 storeId, qint64 branchId,
                     const std::function<bool(QByteArray piece)>& put) {
    if (!put("\xEF\xBB\xBF" + csvLine(exportColumns, separator).toUtf8()))
        return;
    qint64 after = 0;
    for (;;) {
        QString lines;
        after = writePage(database, storeId, branchId, after, &lines);
        // The end is tested before put(), so the last, empty page is not sent as a piece. Since 0
        // means the end, product ids must be above 0.
        if (after == 0 || !put(lines.toUtf8()))
            return;
    }
}

} // namespace kavenori::backoffice
