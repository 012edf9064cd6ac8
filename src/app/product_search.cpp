#include "product_search.h"

#include "catalogue.h"

#include <QJsonObject>
#include <QStringMatcher>

#include <algorithm>
#include <numeric>

namespace kavenori {

namespace {

// Separates two texts in the buffer; a query holding it matches nothing.
constexpr QChar separator = QChar(0x0001);

const QString searchedFields[] = {QStringLiteral("sku"),     QStringLiteral("barcode"),
                                  QStringLiteral("title"),   QStringLiteral("titleFr"),
                                  QStringLiteral("titleAr"), QStringLiteral("titleEn")};

} // namespace

ProductSearchIndex::ProductSearchIndex(const QJsonArray& products) {
    _starts.reserve(products.size());
    _texts.reserve(products.size() * 96);
    for (const QJsonValue& value : products) {
        _starts.append(int(_texts.size()));
        const QJsonObject product = value.toObject();
        for (const QString& field : searchedFields) {
            const QJsonValue text = product.value(field);
            if (text.isString()) {
                _texts += text.toString().toLower();
                _texts += separator;
            }
        }
        _texts += separator;
    }
}

QString ProductSearchIndex::normalisedQuery(const QString& text) {
    return text.toLower().trimmed();
}

QList<int> ProductSearchIndex::matching(const QString& query) const {
    QList<int> all;
    if (query.isEmpty()) {
        all.resize(_starts.size());
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    if (query.contains(separator))
        return all;
    const QStringMatcher matcher(query);
    const int count = int(_starts.size());
    int product = 0;
    qsizetype from = 0;
    while (product < count) {
        const qsizetype found = matcher.indexIn(_texts, from);
        if (found < 0)
            break;
        // Matches come in order: walk forward to the product that holds this one.
        while (product + 1 < count && _starts.at(product + 1) <= found)
            ++product;
        all.append(product);
        ++product; // one match is enough: go on with the next product
        if (product < count)
            from = _starts.at(product);
    }
    return all;
}

QList<int> ProductSearchIndex::matchingWithin(const QString& query,
                                              const QList<int>& candidates) const {
    QList<int> kept;
    if (query.contains(separator))
        return kept;
    const QStringMatcher matcher(query);
    for (const int product : candidates) {
        const qsizetype start = _starts.at(product);
        const qsizetype end =
            product + 1 < _starts.size() ? _starts.at(product + 1) : _texts.size();
        const qsizetype found = matcher.indexIn(QStringView(_texts).sliced(start, end - start));
        if (found >= 0)
            kept.append(product);
    }
    return kept;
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
