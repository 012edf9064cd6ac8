/*
 * Feeds product texts to the search index and filters a catalogue by the search field's text,
 * reusing the last result while the query and the indexes allow it.
 */
#include "product_search.h"

#include "catalogue.h"

namespace kavenori {

void ProductSearchIndex::add(const ProductTexts& product) {
    startEntry();
    addTexts(product.fields);
}

void ProductFilter::setCatalogue(std::shared_ptr<const Catalogue> catalogue) {
    // The same indexes give the same positions: the last result still holds.
    const bool sameIndexes = _catalogue && catalogue && _catalogue->sameIndexes(*catalogue);
    _catalogue = std::move(catalogue);
    if (!sameIndexes)
        _hasLast = false;
}

const QList<int>& ProductFilter::apply(const QString& searchText) {
    const QString query = ProductSearchIndex::normalisedQuery(searchText);
    if (_hasLast && query == _lastQuery)
        return _lastMatches;
    const ProductSearchIndex& index =
        _catalogue ? _catalogue->search() : Catalogue::empty()->search();
    // From "ab" to "abc" only the last matches are searched, since a text with "abc" also has
    // "ab"; going back to "ab" searches the whole index.
    const bool narrows = _hasLast && !_lastQuery.isEmpty() && query.contains(_lastQuery);
    _lastMatches = narrows ? index.matchingWithin(query, _lastMatches) : index.matching(query);
    _lastQuery = query;
    _hasLast = true;
    return _lastMatches;
}

} // namespace kavenori
