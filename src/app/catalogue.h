#pragma once

// One version of the catalogue, with what searching and scanning need of it.
// Immutable: the screen swaps a whole new one in when the catalogue changes.

#include "core/product_records.h"
#include "product_codes.h"
#include "product_search.h"
#include "stock_entries.h"

#include <QFuture>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace kavenori {

class Catalogue {
public:
    // Reads, lower-cases and indexes every product, in parts side by side on the
    // machine's cores: proportional to the catalogue, so it runs on a worker
    // thread (catalogueFor).
    explicit Catalogue(ProductRecords products);

    static std::shared_ptr<const Catalogue> empty();

    const ProductRecords& products() const { return _products; }
    qsizetype size() const { return _products.size(); }
    // Decoded from the record's text (a few microseconds).
    QJsonObject product(int position) const { return _products.at(position); }
    const ProductSearchIndex& search() const { return _indexes->search; }
    const StockEntryIndex& stockEntries() const { return _indexes->stockEntries; }

    // Which content this is: two catalogues of the same version hold equal
    // products, so the screen compares versions, never products.
    quint64 version() const { return _version; }
    bool sameContent(const Catalogue& other) const { return _version == other._version; }
    // Whether the two search, scan and list the stock the same way: the same
    // positions match the same queries (what changed is a stock or a price).
    bool sameIndexes(const Catalogue& other) const { return _indexes == other._indexes; }

    // The product (and variant) a scanned or typed code names.
    struct Found {
        QJsonObject product;
        std::optional<QJsonObject> variant;
    };
    std::optional<Found> findCode(const QString& code) const;

    // This content held in other records equal to it (the ones the store now
    // holds), so that only one copy of the products stays in memory; the indexes
    // and the version are shared.
    std::shared_ptr<const Catalogue> heldIn(ProductRecords sameProducts) const;

    // A new version with these products, which are this one's with the records at
    // the changed positions replaced (ProductRecords::changedSince), when no index
    // changes with them: the indexes are shared and only the changed records are
    // decoded, twice each. None when a changed record is new or searches, scans or
    // lists its stock otherwise (a title, a code, a variant): the caller builds
    // the catalogue again.
    std::shared_ptr<const Catalogue> withChangedRecords(ProductRecords products,
                                                        const QList<qsizetype>& changed) const;

private:
    struct Indexes {
        ProductSearchIndex search;
        ProductCodes codes;
        StockEntryIndex stockEntries;

        void add(const ProductTexts& product);
        // Adds the indexes of the products that follow, made apart.
        void append(const Indexes& later);
        bool operator==(const Indexes&) const = default;
    };
    // The indexes of the products from `begin` to `end`, with room for `room` of them.
    static Indexes indexesOfPart(const ProductRecords& products, qsizetype begin, qsizetype end,
                                 qsizetype room);
    Catalogue(ProductRecords products, std::shared_ptr<const Indexes> indexes, quint64 version);
    static std::shared_ptr<const Indexes> indexesOf(const ProductRecords& products);

    ProductRecords _products;
    std::shared_ptr<const Indexes> _indexes;
    quint64 _version;
};

// The catalogue for these products: the current one when they are the same
// records, the current content held in these when they are equal, else a new
// version. The comparison and the indexing run on one worker thread, in the
// order asked, never on the caller's.
QFuture<std::shared_ptr<const Catalogue>> catalogueFor(ProductRecords products,
                                                       std::shared_ptr<const Catalogue> current);

} // namespace kavenori
