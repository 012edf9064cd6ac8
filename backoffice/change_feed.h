#pragma once

// The sequence of product changes registers follow. Each change is a numbered row;
// a cursor is the number of the last row a register has seen, sent as opaque text.

#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Database;

class ChangeFeed {
public:
    explicit ChangeFeed(const Database& database);

    // A change every branch of the store sees (created, edited, deleted) or, with a
    // branch, one only that branch sees (its stock).
    void productChanged(qint64 storeId, qint64 productId,
                        std::optional<qint64> branchId = std::nullopt) const;
    // The number of the last change so far.
    qint64 position() const;

    static QString cursorText(qint64 position);
    // The position a cursor stands for; none for text no cursor handed out so far reads as.
    std::optional<qint64> cursorPosition(const QString& cursor) const;

private:
    const Database& _database;
};

} // namespace kavenori::backoffice
