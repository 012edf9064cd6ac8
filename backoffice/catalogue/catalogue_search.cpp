#include "backoffice/catalogue/catalogue_search.h"

#include "backoffice/catalogue/product_keys.h"
#include "backoffice/database/database.h"

#include <QHash>

namespace kavenori::backoffice {

namespace {

constexpr int maxWords = 6;

// A LIKE pattern that finds `word` anywhere, its own % and _ taken literally.
QString containing(const QString& word) {
    QString escaped = word;
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

} // namespace

ProductPageFound searchCatalogue(const Database& database, qint64 storeId,
                                 const ProductSearch& search) {
    QString where = QStringLiteral("store_id = ? AND deleted = ?");
    QVariantList values{storeId, int(search.archived)};
    const QStringList words =
        foldedForSearch(search.query).split(u' ', Qt::SkipEmptyParts).mid(0, maxWords);
    for (const QString& word : words) {
        where += QStringLiteral(" AND search_text LIKE ? ESCAPE '\\'");
        values.append(containing(word));
    }
    ProductPageFound found;
    found.total =
        database
            .integer(QStringLiteral("SELECT COUNT(*) FROM products WHERE %1").arg(where), values)
            .value_or(0);
    const int page = std::max(1, search.page);
    Database::Rows rows = database.run(
        QStringLiteral("SELECT id, uuid, title_fr, title_ar, title_en, sku, barcode, price, deleted"
                       " FROM products WHERE %1 ORDER BY id DESC LIMIT ? OFFSET ?")
            .arg(where),
        values + QVariantList{search.pageSize, qint64(page - 1) * search.pageSize});
    QHash<qint64, qsizetype> byId;
    while (rows.next()) {
        byId.insert(rows.value(0).toLongLong(), found.rows.size());
        found.rows.append(
            {rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
             rows.value(3).toString(), rows.value(4).toString(), rows.value(5).toString(),
             rows.value(6).toString(), rows.value(7).toLongLong(), 0, rows.value(8).toInt() != 0});
    }
    if (byId.isEmpty())
        return found;
    QStringList marks;
    QVariantList ids;
    for (auto id = byId.keyBegin(); id != byId.keyEnd(); ++id) {
        marks.append(QStringLiteral("?"));
        ids.append(*id);
    }
    Database::Rows counts = database.run(
        QStringLiteral("SELECT product_id, COUNT(*) FROM variants WHERE product_id IN (%1)"
                       " GROUP BY product_id")
            .arg(marks.join(u',')),
        ids);
    while (counts.next())
        found.rows[byId.value(counts.value(0).toLongLong())].variantCount = counts.value(1).toInt();
    return found;
}

} // namespace kavenori::backoffice
