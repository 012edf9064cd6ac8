#pragma once

// Stock set or adjusted from the admin, with a reason, and the adjustments of a branch as
// its owner reads them: those made on registers (uploaded operations) and those made in
// the admin, newest first.

#include <QList>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class ChangeFeed;
class Database;
class StockBook;

struct StockChange {
    qint64 storeId = 0;
    qint64 branchId = 0;
    qint64 productId = 0;
    qint64 variantId = 0; // 0: the product's own stock
    bool set = false;     // set to `quantity`, else adjust by it
    qint64 quantity = 0;
    QString reason;
    qint64 userId = 0;
};

struct StockChangeDone {
    qint64 before = 0;
    qint64 after = 0;
};

// None when the stock would leave its bounds; nothing is changed then. Announced to the
// branch's registers through the change feed.
std::optional<StockChangeDone> changeStock(const Database& database, const StockBook& stock,
                                           const ChangeFeed& feed, const StockChange& change);

struct AdjustmentRow {
    QString at; // local time, the register's or the server's
    bool fromRegister = false;
    QString source; // the register's name, or the admin member's
    QString titleFr, titleAr, titleEn, sku, size, color;
    qint64 delta = 0;
    QString reason; // empty for a register's
};

QList<AdjustmentRow> recentAdjustments(const Database& database, qint64 branchId, int limit);

} // namespace kavenori::backoffice
