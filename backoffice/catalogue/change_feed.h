#pragma once

// The sequence of product changes registers follow, numbered per store. A cursor is the
// number of the last change of its store a register has seen, sent as opaque text.
//
// Every transaction that writes a store's data starts with lockStore(): concurrent
// writers of one store (several back offices on PostgreSQL) then wait in turn instead
// of deadlocking, and the store's changes are numbered in the order they commit, so a
// register never skips one committed late under a smaller number.

#include <QList>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Database;

class ChangeFeed {
public:
    explicit ChangeFeed(const Database& database);

    // Within a write transaction.
    void lockStore(qint64 storeId) const;
    // A change every branch of the store sees (created, edited, deleted) or, with a
    // branch, one only that branch sees (its stock). Within a write transaction that
    // called lockStore().
    void productChanged(qint64 storeId, qint64 productId,
                        std::optional<qint64> branchId = std::nullopt) const;
    // Changes every branch sees, of several products at once (numbered in this order).
    void productsChanged(qint64 storeId, const QList<qint64>& productIds) const;
    // The number of the store's last committed change.
    qint64 position(qint64 storeId) const;

    static QString cursorText(qint64 position);
    // The position a cursor stands for; none for text no cursor handed out so far reads as.
    std::optional<qint64> cursorPosition(qint64 storeId, const QString& cursor) const;

private:
    const Database& _database;
};

} // namespace kavenori::backoffice
