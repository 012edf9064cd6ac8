#pragma once

// One version of the catalogue, with what searching and scanning need of it.
// Immutable: the screen swaps a whole new one in when the catalogue changes.

#include "product_codes.h"
#include "product_search.h"
#include "stock_entries.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace kavenori {

class Catalogue {
public:
    // Lower-cases and indexes every product: proportional to the catalogue, so
    // it runs on a worker thread (catalogueFor).
    explicit Catalogue(QJsonArray products);

    static std::shared_ptr<const Catalogue> empty();

    const QJsonArray& products() const { return _products; }
    qsizetype size() const { return _products.size(); }
    QJsonObject product(int position) const { return _products.at(position).toObject(); }
    const ProductSearchIndex& search() const { return _search; }
    const StockEntryIndex& stockEntries() const { return _stockEntries; }

    // The product (and variant) a scanned or typed code names.
    struct Found {
        QJsonObject product;
        std::optional<QJsonObject> variant;
    };
    std::optional<Found> findCode(const QString& code) const;

private:
    QJsonArray _products;
    ProductSearchIndex _search;
    ProductCodes _codes;
    StockEntryIndex _stockEntries;
};

// The catalogue for these products: the current one when they are the same,
// else a new one. The comparison and the indexing run on one worker thread, in
// the order asked, never on the caller's.
QFuture<std::shared_ptr<const Catalogue>> catalogueFor(QJsonArray products,
                                                       std::shared_ptr<const Catalogue> current);

} // namespace kavenori
