#include "product_search.h"

#include "catalogue.h"

#include <QJsonObject>

namespace kavenori {

namespace {

const QString searchedFields[] = {QStringLiteral("sku"),     QStringLiteral("barcode"),
                                  QStringLiteral("title"),   QStringLiteral("titleFr"),
                                  QStringLiteral("titleAr"), QStringLiteral("titleEn")};

} // namespace

ProductSearchIndex::ProductSearchIndex(const QJsonArray& products) {
    reserve(products.size(), products.size() * 80);
    for (const QJsonValue& value : products) {
        startEntry();
        const QJsonObject product = value.toObject();
        for (const QString& field : searchedFields) {
            const QJsonValue text = product.value(field);
            if (text.isString())
                addText(text.toString());
        }
    }
}

void ProductFilter::setCatalogue(std::shared_ptr<const Catalogue> catalogue) {
    if (catalogue == _catalogue)
        return;
    _catalogue = std::move(catalogue);
    _hasLast = false;
}

const QList<int>& ProductFilter::apply(const QString& searchText) {
    const QString query = ProductSearchIndex::normalisedQuery(searchText);
    if (_hasLast && query == _lastQuery)
        return _lastMatches;
    const ProductSearchIndex& index =
        _catalogue ? _catalogue->search() : Catalogue::empty()->search();
    const bool narrows = _hasLast && !_lastQuery.isEmpty() && query.contains(_lastQuery);
    _lastMatches = narrows ? index.matchingWithin(query, _lastMatches) : index.matching(query);
    _lastQuery = query;
    _hasLast = true;
    return _lastMatches;
}

} // namespace kavenori
