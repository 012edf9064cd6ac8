#pragma once

// The admin's catalogue list: a store's products whose titles, sku, barcode or variants'
// codes contain every word of a query (whatever the case and accents), newest first, a
// page at a time.
//
// Each store's folded search texts are held in memory, one entry a product, and brought
// up to date from the change feed before each search (only the products changed since),
// so that a search scans memory instead of every row of the table: a few milliseconds at
// 100,000 products, where the database needs a full scan of the column for each count.
// Several back offices on one database each keep their own and follow the same feed.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <map>

namespace kavenori::backoffice {

class Database;

struct ProductRow {
    qint64 id = 0;
    QString uuid, titleFr, titleAr, titleEn, sku, barcode;
    qint64 price = 0;
    int variantCount = 0;
    bool archived = false;
};

struct ProductSearch {
    QString query;
    bool archived = false; // the archived products instead of the others
    int page = 1;          // from 1
    int pageSize = 50;
};

struct ProductPageFound {
    QList<ProductRow> rows;
    qint64 total = 0; // products matching, on every page
};

class CatalogueSearch {
public:
    explicit CatalogueSearch(const Database& database) : _database(database) {}

    ProductPageFound search(qint64 storeId, const ProductSearch& search) const;

private:
    struct Entry {
        QByteArray text; // folded, UTF-8
        bool archived = false;
    };
    struct StoreIndex {
        qint64 position = -1;            // of the change feed, when last brought up to date
        std::map<qint64, Entry> entries; // by product id
    };

    // Brings the store's entries up to the feed's current position. Under _mutex.
    StoreIndex& upToDate(qint64 storeId) const;
    void read(StoreIndex& index, const QString& where, const QVariantList& values) const;
    QList<ProductRow> rowsOf(const QList<qint64>& ids) const;

    const Database& _database;
    mutable QMutex _mutex;
    mutable QHash<qint64, StoreIndex> _stores;
};

} // namespace kavenori::backoffice
