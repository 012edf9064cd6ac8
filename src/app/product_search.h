#pragma once

#include "product_texts.h"
#include "text_search_index.h"

#include <QList>
#include <QString>

#include <memory>

namespace kavenori {

// The catalogue's searchable texts: each product's sku, barcode, title, titleFr,
// titleAr and titleEn that are texts (ProductTexts::Fields), one entry per product.
class ProductSearchIndex : public TextSearchIndex {
public:
    // Adds the next product's entry.
    void add(const ProductTexts& product);

    qsizetype productCount() const { return entryCount(); }
    bool operator==(const ProductSearchIndex&) const = default;
};

class Catalogue;

// The filter of the selling view: the products of one catalogue whose searched
// texts contain the query. Typing one more character only looks at what still
// matched.
class ProductFilter {
public:
    // Takes another catalogue (its index is already built).
    void setCatalogue(std::shared_ptr<const Catalogue> catalogue);

    // Positions in the catalogue that pass the filter for the search field's text.
    const QList<int>& apply(const QString& searchText);

private:
    std::shared_ptr<const Catalogue> _catalogue;
    QString _lastQuery;
    QList<int> _lastMatches;
    bool _hasLast = false;
};

} // namespace kavenori
