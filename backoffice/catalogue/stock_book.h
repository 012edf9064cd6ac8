#pragma once

// Stock per branch of each product, or of each variant of a variable product. Every
// movement is also a change of the product that only that branch sees. Quantities stay
// within the amounts of amounts.h: the database itself refuses a movement past them.

#include <optional>

#include <QtGlobal>

namespace kavenori::backoffice {

class ChangeFeed;
class Database;

// The variant id of stock held for the product itself.
constexpr qint64 noVariant = 0;

class StockBook {
public:
    StockBook(const Database& database, const ChangeFeed& feed);

    // Adds delta (negative to take away; stock may go below zero) and returns the new
    // quantity; none, with nothing changed, when it would leave the bounds. Within a
    // write transaction that locked the store.
    std::optional<qint64> add(qint64 storeId, qint64 branchId, qint64 productId, qint64 variantId,
                              qint64 delta) const;
    // A quantity within the bounds.
    void set(qint64 storeId, qint64 branchId, qint64 productId, qint64 variantId,
             qint64 quantity) const;
    // The same without a change of its own, for a writer that announces the product's
    // change to every branch anyway (the catalogue import).
    void write(qint64 branchId, qint64 productId, qint64 variantId, qint64 quantity) const;
    // Of one variant, or without one the product's whole stock at the branch (held at the
    // bounds should its variants add up past them).
    qint64 quantity(qint64 branchId, qint64 productId,
                    std::optional<qint64> variantId = std::nullopt) const;

private:
    const Database& _database;
    const ChangeFeed& _feed;
};

} // namespace kavenori::backoffice
