#pragma once

#include "product_texts.h"
#include "text_search_index.h"

#include <QList>

#include <utility>

namespace kavenori {

// Where each product and each variant of one catalogue stands in the list a stock
// adjustment chooses from (every product, then each of its variants), and the
// variants' own codes for searching it. Built with the catalogue's version, on
// its worker, so that the list opens without walking the catalogue.
class StockEntryIndex {
public:
    // Adds the next product's entries.
    void add(const ProductTexts& product);
    // Adds the entries of the products that follow this index's, indexed apart.
    void append(const StockEntryIndex& later);

    qsizetype size() const { return _variantTexts.entryCount(); }
    // The product's position, and its variant's (-1: the product itself).
    std::pair<int, int> locate(qsizetype entry) const;
    // The entries of a product: its own, then its variants'.
    std::pair<int, int> entriesOf(int product) const;
    // The variant entries whose sku, size, color or barcode contains the query
    // (already normalised, not empty), in order.
    QList<int> variantsMatching(const QString& query) const;

    bool operator==(const StockEntryIndex&) const = default;

private:
    QList<int> _firstEntries;      // per product: the position of its own entry
    TextSearchIndex _variantTexts; // per entry; a product's own entry holds no text
};

} // namespace kavenori
