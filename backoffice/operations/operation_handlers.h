#pragma once

// What each type of register operation does once its envelope is checked. A handler
// checks its payload before it writes anything and runs inside the operation's
// transaction, which is rolled back when it answers a rejection.

#include "backoffice/catalogue/stock_book.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class OfficeCatalogue;
class Database;

struct OperationContext {
    qint64 storeId = 0;
    QString uuid;
    qint64 branchId = 0;
    qint64 registerId = 0;
    std::optional<qint64> cashierId;
    QString occurredAt;
    QJsonObject payload;
};

struct OperationServices {
    const Database& database;
    const OfficeCatalogue& catalogue;
    const StockBook& stock;
};

struct Verdict {
    QString rejection; // empty when accepted
    std::optional<qint64> saleId;

    static Verdict accepted(std::optional<qint64> saleId = std::nullopt) { return {{}, saleId}; }
    static Verdict rejected(const QString& message) { return {message, std::nullopt}; }
};

Verdict applySale(const OperationContext& operation, const OperationServices& services);
Verdict applyReturn(const OperationContext& operation, const OperationServices& services);
Verdict applyStockAdjustment(const OperationContext& operation, const OperationServices& services);
Verdict openCashSession(const OperationContext& operation, const OperationServices& services);
Verdict closeCashSession(const OperationContext& operation, const OperationServices& services);

// What a sale line or an adjustment moves the stock of.
struct StockItem {
    qint64 productId = 0;
    qint64 variantId = noVariant;
};

// Whether a variable product's own stock row may stand for it: a sale names what was
// sold, while a count may find units of the product not told apart by variant.
enum class WithoutVariant { Refused, OwnRow };

// The product of the store and its variant (refused for a simple one); none with the
// reason in *problem.
std::optional<StockItem> resolveStockItem(const OperationServices& services, qint64 storeId,
                                          const QString& productUuid,
                                          const std::optional<QString>& variantUuid,
                                          WithoutVariant withoutVariant, QString* problem);

} // namespace kavenori::backoffice
