#pragma once

#include <QFuture>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <memory>

namespace kavenori {

// The catalogue's searchable texts, lower-cased once per catalogue: each
// product's sku, barcode, title, titleFr, titleAr and titleEn that are texts,
// kept in one buffer so that a query is one pass over it.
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
    QString _texts;     // every product's texts, separated so no match spans two of them
    QList<int> _starts; // where each product's texts begin in _texts
};

// The filter of the selling view: the products whose searched texts contain the
// query. The index of a new catalogue is built on a worker thread; typing one more
// character only looks at what still matched.
class ProductFilter {
public:
    // Takes a new catalogue; the same catalogue again keeps the index.
    void setProducts(const QJsonArray& products);
    const QJsonArray& products() const { return _products; }

    // Positions in products() that pass the filter for the search field's text.
    const QList<int>& apply(const QString& searchText);

private:
    QJsonArray _products;
    QFuture<std::shared_ptr<const ProductSearchIndex>> _index;
    QString _lastQuery;
    QList<int> _lastMatches;
    bool _hasLast = false;
};

} // namespace kavenori
