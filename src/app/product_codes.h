#pragma once

// What Enter in the search field (or a scanner) finds: a product by its own sku
// or barcode, else by one of its variants' codes, else by its exact title.

#include "product_texts.h"

#include "core/product_records.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kavenori {

// A product of the catalogue, by position, with one of its variants or none.
struct CodeMatch {
    int product = -1;
    int variant = -1; // -1: the product itself

    bool operator==(const CodeMatch&) const = default;
};

// The codes of one catalogue, so that a lookup never walks the catalogue. Only a
// hash of each lower-cased code is kept (12 bytes a code, where the codes as Qt
// strings in a hash table took about 100): a lookup confirms a candidate against
// its record. Only values that are texts take part. An earlier product wins over
// a later one, and a product's own codes over its variants'.
class ProductCodes {
public:
    ProductCodes() = default;
    // The codes of these products, ready to search.
    explicit ProductCodes(const ProductRecords& products);

    // Adds the next product's codes; finish() once the last one is added.
    void add(const ProductTexts& product);
    void finish();
    // Adds the codes of the products that follow this one's, made apart; both
    // finished. The same as adding those products here, one by one.
    void append(const ProductCodes& later);

    // The exact sku or barcode (product first, then its variants in order), else
    // the exact titleFr, titleAr or titleEn; after trimming and lower-casing.
    // When nothing matches as typed, the code is read again as a scanner set up
    // for a US keyboard would have meant it on a French or Arabic one. The
    // products are the ones the codes were made from, in the same order.
    std::optional<CodeMatch> find(const QString& typed, const ProductRecords& products) const;

    // The hash a lower-cased code is kept as (two codes may share one).
    static quint32 hashOf(const QString& lowerCased);

    // Equal when they hold the same hashes for the same products and variants.
    bool operator==(const ProductCodes&) const = default;

private:
    struct Entry {
        quint32 hash;
        qint32 product;
        qint32 variant;
        bool operator==(const Entry&) const = default;
    };
    enum class Kind { Code, Title };

    static void addEntry(QList<Entry>& entries, const std::optional<QString>& text, int product,
                         int variant);
    std::optional<CodeMatch> findExactly(const QString& code, const ProductRecords& products) const;
    static std::optional<CodeMatch> firstHolding(const QList<Entry>& entries, Kind kind,
                                                 const QString& code,
                                                 const ProductRecords& products);

    QList<Entry> _codes;  // by hash; the same hash in the order added
    QList<Entry> _titles; // likewise
    int _products = 0;
};

} // namespace kavenori
