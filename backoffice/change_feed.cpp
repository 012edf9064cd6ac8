/*
 * Appends product changes to the product_changes table and converts between a row's seq and the
 * cursor text. A cursor coming back is checked against the highest seq, so one that points ahead
 * of the feed is refused.
 */
#include "backoffice/change_feed.h"

#include "backoffice/database.h"

#include <algorithm>

namespace kavenori::backoffice {

ChangeFeed::ChangeFeed(const Database& database) : _database(database) {}

void ChangeFeed::productChanged(qint64 storeId, qint64 productId,
                                std::optional<qint64> branchId) const {
    // A NULL branch marks a change for the whole store.
    _database.insert(QStringLiteral("INSERT INTO product_changes (store_id, product_id, branch_id)"
                                    " VALUES (?, ?, ?)"),
                     {storeId, productId, branchId ? QVariant(*branchId) : QVariant()});
}

qint64 ChangeFeed::position() const {
    // An empty table gives 0, so the cursor "0" is accepted before the first change.
    return _database.integer(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM product_changes"))
        .value_or(0);
}

QString ChangeFeed::cursorText(qint64 position) {
    return QString::number(position);
}

std::optional<qint64> ChangeFeed::cursorPosition(const QString& cursor) const {
    bool isNumber = false;
    const qint64 value = cursor.toLongLong(&isNumber);
    // toLongLong accepts a sign and surrounding spaces; a cursor never has them.
    const bool digitsOnly =
        !cursor.isEmpty() &&
        std::all_of(cursor.begin(), cursor.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // With 40 as the last seq, "40" passes, while "41", "+5", an empty text and a number too long
    // for 64 bits give none.
    if (!isNumber || !digitsOnly || value > position())
        return std::nullopt;
    return value;
}

} // namespace kavenori::backoffice
