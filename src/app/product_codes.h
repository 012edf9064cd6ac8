#pragma once

// What Enter in the search field (or a scanner) finds: a product by its own sku
// or barcode, else by one of its variants' codes, else by its exact title.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavenori {

// A product of the catalogue, by position, with one of its variants or none.
struct CodeMatch {
    int product = -1;
    int variant = -1; // -1: the product itself

    bool operator==(const CodeMatch&) const = default;
};

// The codes of one catalogue, lower-cased once, so that a lookup never walks the
// catalogue. Only values that are texts take part. An earlier product wins over a
// later one, and a product's own codes over its variants'.
class ProductCodes {
public:
    ProductCodes() = default;
    explicit ProductCodes(const QJsonArray& products);
    // Adds the next product's codes.
    void add(const QJsonObject& product);

    // The exact sku or barcode (product first, then its variants in order), else
    // the exact titleFr, titleAr or titleEn; after trimming and lower-casing.
    // When nothing matches as typed, the code is read again as a scanner set up
    // for a US keyboard would have meant it on a French or Arabic one.
    std::optional<CodeMatch> find(const QString& typed) const;

private:
    std::optional<CodeMatch> findExactly(const QString& code) const;

    QHash<QString, CodeMatch> _codes;
    QHash<QString, int> _titles;
    int _products = 0;
};

} // namespace kavenori
