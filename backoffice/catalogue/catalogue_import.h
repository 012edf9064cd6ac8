#pragma once

// A catalogue file (CSV, see csv_table.h) read into a store's catalogue, for one branch's
// stock. The header line names the columns, in any order and any case:
//   sku, titleFr and price (required), barcode, titleAr, titleEn, stockQuantity,
//   parentSku, size, color
// and any other column is left out with a warning. A line without parentSku is a product;
// a line with one is a variant of the product of that sku (in the file or already in the
// store), which then sells by variant. A product is found by its sku: importing again
// updates it (an archived one comes back), and a line that changes nothing writes
// nothing. A column left out of the file keeps what the store has; an empty stockQuantity
// keeps the branch's stock; a variant's empty price is the product's. Titles on a
// variant's line are not read.
//
// The whole file is checked before anything is written, and written in one transaction:
// a file with any problem changes nothing. Each problem names its line and column.

#include "backoffice/catalogue/catalogue_problems.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavenori::backoffice {

class ChangeFeed;
class Database;
class StockBook;

constexpr int maxImportLines = 200000;

struct ImportCounts {
    int lines = 0;
    int productsCreated = 0;
    int productsUpdated = 0;
    int productsUnchanged = 0;
    int variantsCreated = 0;
    int variantsUpdated = 0;
    int stockSet = 0;
};

struct ImportReport {
    FieldProblems problems; // the file was not imported when there is any
    QStringList ignoredColumns;
    ImportCounts counts; // what the import does (or did)
    // For the audit: each updated product's uuid with its record before and after.
    QList<QStringList> updatedProducts; // {uuid, before JSON, after JSON}
};

struct ImportTarget {
    qint64 storeId = 0;
    qint64 branchId = 0;
};

// What importing `file` would do, without writing.
ImportReport previewImport(const Database& database, const ImportTarget& target,
                           const QByteArray& file);
// Checks `file` again and, when it has no problem, imports it in one transaction.
ImportReport importCatalogue(const Database& database, const ChangeFeed& feed,
                             const StockBook& stock, const ImportTarget& target,
                             const QByteArray& file);

} // namespace kavenori::backoffice
