#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <memory>

namespace kavenori {

// The catalogue's searchable texts, lower-cased once per catalogue: each
// product's sku, barcode, title, titleFr, titleAr and titleEn that are texts,
// kept in one UTF-8 buffer so that a query is one pass of a byte search over it.
// (UTF-8 is self-synchronising: a byte match of a whole text is a match of its
// characters.)
class ProductSearchIndex {
public:
    explicit ProductSearchIndex(const QJsonArray& products);

    qsizetype productCount() const { return _starts.size(); }

    // Positions of the products whose searched texts contain the query, in
    // catalogue order. The query must already be lower-cased and trimmed; an
    // empty one matches every product.
    QList<int> matching(const QString& query) const;
    // The same, looking only at the given positions (a previous result that
    // this query narrows).
    QList<int> matchingWithin(const QString& query, const QList<int>& candidates) const;

    // The query as the filter compares it: lower-cased, surrounding white space removed.
    static QString normalisedQuery(const QString& text);

private:
    QByteArray _texts;  // every product's texts, separated so no match spans two of them
    QList<int> _starts; // where each product's texts begin in _texts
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
