#pragma once

// The admin's catalogue list: a store's products whose titles, sku, barcode or variants'
// codes contain every word of a query (whatever the case and accents), newest first, a
// page at a time.

#include <QList>
#include <QString>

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

ProductPageFound searchCatalogue(const Database& database, qint64 storeId,
                                 const ProductSearch& search);

} // namespace kavenori::backoffice
