#include "product_search.h"

#include "catalogue.h"

#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>

namespace kavenori {

namespace {

// Separates two texts in the buffer; a query holding it matches nothing.
constexpr char separator = '\x01';

const QString searchedFields[] = {QStringLiteral("sku"),     QStringLiteral("barcode"),
                                  QStringLiteral("title"),   QStringLiteral("titleFr"),
                                  QStringLiteral("titleAr"), QStringLiteral("titleEn")};

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), size_t(bytes.size())};
}

// The first match of the needle in texts from `from` to `to`, or npos. The C
// library's memmem where there is one (a skip table and vector instructions: no
// false starts on a common first byte such as a digit or the lead byte of Arabic
// letters), the standard library's search elsewhere.
size_t findIn(std::string_view texts, size_t from, size_t to, std::string_view needle) {
#if defined(__GLIBC__)
    const void* hit = memmem(texts.data() + from, to - from, needle.data(), needle.size());
    return hit ? size_t(static_cast<const char*>(hit) - texts.data()) : std::string_view::npos;
#else
    const size_t at = texts.substr(0, to).find(needle, from);
    return at;
#endif
}

} // namespace

ProductSearchIndex::ProductSearchIndex(const QJsonArray& products) {
    _starts.reserve(products.size());
    _texts.reserve(products.size() * 80);
    for (const QJsonValue& value : products) {
        _starts.append(int(_texts.size()));
        const QJsonObject product = value.toObject();
        for (const QString& field : searchedFields) {
            const QJsonValue text = product.value(field);
            if (text.isString()) {
                _texts += text.toString().toLower().toUtf8();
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
    QList<int> found;
    if (query.isEmpty()) {
        found.resize(_starts.size());
        std::iota(found.begin(), found.end(), 0);
        return found;
    }
    const QByteArray needle = query.toUtf8();
    if (needle.contains(separator))
        return found;
    const std::string_view texts = view(_texts);
    const auto starts = _starts.cbegin();
    const int count = int(_starts.size());
    int product = 0;
    size_t from = 0;
    while (product < count) {
        const size_t at = findIn(texts, from, texts.size(), view(needle));
        if (at == std::string_view::npos)
            break;
        // Matches come in order: the product holding this one is at or after the last.
        product =
            int(std::upper_bound(starts + product, _starts.cend(), qsizetype(at)) - starts) - 1;
        found.append(product);
        ++product; // one match is enough: go on with the next product
        if (product < count)
            from = size_t(_starts.at(product));
    }
    return found;
}

QList<int> ProductSearchIndex::matchingWithin(const QString& query,
                                              const QList<int>& candidates) const {
    QList<int> kept;
    const QByteArray needle = query.toUtf8();
    if (needle.contains(separator))
        return kept;
    const std::string_view texts = view(_texts);
    for (const int product : candidates) {
        const qsizetype start = _starts.at(product);
        const qsizetype end =
            product + 1 < _starts.size() ? _starts.at(product + 1) : _texts.size();
        if (findIn(texts, size_t(start), size_t(end), view(needle)) != std::string_view::npos)
            kept.append(product);
    }
    return kept;
}

void ProductFilter::setCatalogue(std::shared_ptr<const Catalogue> catalogue) {
    // The same content gives the same positions: the last result still holds.
    const bool sameContent = _catalogue && catalogue && _catalogue->sameContent(*catalogue);
    _catalogue = std::move(catalogue);
    if (!sameContent)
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
