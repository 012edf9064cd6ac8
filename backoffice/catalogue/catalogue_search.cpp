/*
 * Answers a page of the admin's product list from memory and goes to the database for the rows
 * shown. search() folds and splits the query, takes the mutex, has upToDate() bring the store's
 * entries to the feed's position, then counts and pages in a single pass. The lock is let go
 * before rowsOf() reads the page. These const methods change the mutable indexes, so upToDate()
 * and read() must run under that mutex.
 */
#include "backoffice/catalogue/catalogue_search.h"

#include "backoffice/catalogue/product_keys.h"
#include "backoffice/database/database.h"

#include <QByteArrayView>

namespace kavenori::backoffice {

namespace {

// Words past the sixth are ignored, which bounds the work done per entry.
constexpr int maxWords = 6;
// Products read by id per statement.
constexpr qsizetype idsPerRead = 500;

// Placeholders for an IN list: 3 gives "?,?,?". Callers keep zero out, since PostgreSQL rejects an
// empty IN ().
QString marks(qsizetype count) {
    QStringList list;
    list.fill(QStringLiteral("?"), count);
    return list.join(u',');
}

} // namespace

// `where` goes into the SQL as it stands, so it must be fixed text with placeholders, and data
// goes in `values`. Archived products are read too, because a search can ask for them.
void CatalogueSearch::read(StoreIndex& index, const QString& where,
                           const QVariantList& values) const {
    Database::Rows row = _database.run(
        QStringLiteral("SELECT id, search_text, deleted FROM products WHERE %1").arg(where),
        values);
    while (row.next())
        index.entries[row.value(0).toLongLong()] = {row.value(1).toString().toUtf8(),
                                                    row.value(2).toInt() != 0};
}

CatalogueSearch::StoreIndex& CatalogueSearch::upToDate(qint64 storeId) const {
    StoreIndex& index = _stores[storeId];
    // Read before the entries: a change committed in between has a higher number and is read again
    // next time instead of being missed.
    const qint64 position =
        _database.integer(QStringLiteral("SELECT last_change FROM stores WHERE id = ?"), {storeId})
            .value_or(0);
    if (position == index.position)
        return index;
    QList<qint64> changed;
    // 0 is the position of a store without changes, so a new index starts at -1 and still gets its
    // first full read.
    if (index.position >= 0) {
        Database::Rows row = _database.run(
            QStringLiteral("SELECT DISTINCT product_id FROM product_changes WHERE store_id = ?"
                           " AND seq > ? AND seq <= ?"),
            {storeId, index.position, position});
        while (row.next())
            changed.append(row.value(0).toLongLong());
    }
    // Many changes (a whole import, say) read faster all at once.
    if (index.position < 0 || changed.size() > qsizetype(index.entries.size() / 4) + idsPerRead) {
        // With 100,000 entries, this full read is taken above 25,500 changed products.
        index.entries.clear();
        read(index, QStringLiteral("store_id = ?"), {storeId});
    } else {
        // 1,200 changed products are read as 500, 500 and 200.
        for (qsizetype first = 0; first < changed.size(); first += idsPerRead) {
            const QList<qint64> some = changed.mid(first, idsPerRead);
            read(index, QStringLiteral("id IN (%1)").arg(marks(some.size())),
                 QVariantList(some.begin(), some.end()));
        }
    }
    // Set after the reads, so that if one throws, the next search starts again from the old
    // position.
    index.position = position;
    return index;
}

ProductPageFound CatalogueSearch::search(qint64 storeId, const ProductSearch& search) const {
    QList<QByteArray> words;
    for (const QString& word :
         foldedForSearch(search.query).split(u' ', Qt::SkipEmptyParts).mid(0, maxWords))
        words.append(word.toUtf8());
    // Page 3 of 50 starts at match 100 and keeps 100 to 149. A page below 1 counts as the first,
    // and the product is computed in 64 bits.
    const qint64 first = qint64(std::max(1, search.page) - 1) * search.pageSize;
    ProductPageFound found;
    QList<qint64> page;
    {
        QMutexLocker locker(&_mutex);
        const StoreIndex& index = upToDate(storeId);
        // The map is ordered by id, so walking it backwards gives the newest products first.
        for (auto entry = index.entries.rbegin(); entry != index.entries.rend(); ++entry) {
            if (entry->second.archived != search.archived)
                continue;
            const QByteArrayView text(entry->second.text);
            // Without words this holds for any entry, so an empty query lists the whole catalogue.
            // Comparing bytes is enough, as in UTF-8 a match cannot begin in the middle of a
            // character.
            if (!std::all_of(words.begin(), words.end(),
                             [&](const QByteArray& word) { return text.indexOf(word) >= 0; }))
                continue;
            if (found.total >= first && found.total < first + search.pageSize)
                page.append(entry->first);
            // Counted past the page as well, since the total covers the other pages.
            ++found.total;
        }
    }
    found.rows = rowsOf(page);
    return found;
}

// An IN query promises no order, so rows are gathered by id and then laid out in the order of
// `ids`. An id whose product is no longer there is left out.
QList<ProductRow> CatalogueSearch::rowsOf(const QList<qint64>& ids) const {
    if (ids.isEmpty())
        return {};
    QHash<qint64, ProductRow> byId;
    const QVariantList values(ids.begin(), ids.end());
    Database::Rows row = _database.run(
        QStringLiteral("SELECT id, uuid, title_fr, title_ar, title_en, sku, barcode, price, deleted"
                       " FROM products WHERE id IN (%1)")
            .arg(marks(ids.size())),
        values);
    while (row.next())
        byId.insert(row.value(0).toLongLong(),
                    {row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
                     row.value(3).toString(), row.value(4).toString(), row.value(5).toString(),
                     row.value(6).toString(), row.value(7).toLongLong(), 0,
                     row.value(8).toInt() != 0});
    // A product without variants has no row here and keeps the count of 0 set above.
    Database::Rows counts = _database.run(
        QStringLiteral("SELECT product_id, COUNT(*) FROM variants WHERE product_id IN (%1)"
                       " GROUP BY product_id")
            .arg(marks(ids.size())),
        values);
    while (counts.next())
        byId[counts.value(0).toLongLong()].variantCount = counts.value(1).toInt();
    QList<ProductRow> rows;
    for (const qint64 id : ids)
        if (byId.contains(id))
            rows.append(byId.value(id));
    return rows;
}

} // namespace kavenori::backoffice
