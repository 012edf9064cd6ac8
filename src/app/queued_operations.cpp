/*
 * Hands what the screen records to the repository's queue as operations. A return starts in
 * findConfirmedLine, and the sale and line it finds go on to queueReturn, which takes the
 * identifiers from those records. Returns and stock adjustments answer false before touching the
 * repository when something they need is absent; the sale and session calls answer true once their
 * awaited work is done. The coroutines take arguments by value, since a suspended one can outlive
 * its caller's variables.
 */
#include "queued_operations.h"

#include "core/json_read.h"
#include "core/operations.h"

namespace kavenori {

QJsonArray saleLines(const QJsonObject& sale) {
    return json::list(sale.value(QStringLiteral("lines")));
}

std::optional<ConfirmedLine> findConfirmedLine(const QJsonArray& recentSales,
                                               const QString& saleUuid,
                                               const QString& saleItemUuid) {
    // Both identifiers must match within one sale: a line with the right saleItemUuid under
    // another sale is passed over. An empty list gives nullopt.
    for (const QJsonValue& sale : recentSales) {
        if (json::uuidText(sale) != saleUuid)
            continue;
        for (const QJsonValue& line : saleLines(sale.toObject())) {
            if (json::idText(line.toObject().value(QStringLiteral("saleItemUuid"))) == saleItemUuid)
                return ConfirmedLine{sale.toObject(), line.toObject()};
        }
    }
    return std::nullopt;
}

QCoro::Task<bool> queueReturn(std::shared_ptr<PosRepository> repository,
                              std::optional<QJsonObject> branch,
                              std::optional<QJsonObject> register_, ConfirmedLine returned,
                              qint64 quantity, QString refundMethod) {
    if (!branch || !register_)
        co_return false;
    co_await repository->enqueueReturn(
        json::uuidText(*branch), json::uuidText(*register_), json::uuidText(returned.sale),
        json::idText(returned.line.value(QStringLiteral("saleItemUuid"))), quantity, refundMethod);
    co_return true;
}

QCoro::Task<bool> queueStockAdjustment(std::shared_ptr<PosRepository> repository,
                                       std::optional<QJsonObject> branch,
                                       std::optional<QJsonObject> register_, QString productUuid,
                                       std::optional<QString> variantUuid, qint64 delta) {
    // Tested before the dereferences below: an empty branch or register must not reach uuidText.
    if (delta == 0 || !branch || !register_)
        co_return false;
    co_await repository->enqueueStockAdjustment(json::uuidText(*branch), json::uuidText(*register_),
                                                productUuid, variantUuid, delta);
    co_return true;
}

QCoro::Task<bool> queueSale(std::shared_ptr<PosRepository> repository, QJsonObject branch,
                            QJsonObject register_, QJsonArray items, QJsonArray payments) {
    // The operation has to exist before it can be queued, hence two awaits in this order. Whether
    // the payments cover the items is not checked here.
    const QJsonObject sale = co_await repository->saleOperation(
        json::uuidText(branch), items, payments, json::uuidText(register_));
    co_await repository->enqueue(sale);
    co_return true;
}

QCoro::Task<bool> queueSessionOpening(std::shared_ptr<PosRepository> repository,
                                      std::optional<QJsonObject> branch,
                                      std::optional<QJsonObject> register_, qint64 openingCash) {
    // Branch and register go on as optionals, unexamined, so the true below says nothing about
    // either being present.
    co_await openCashSession(repository, branch, register_, openingCash);
    co_return true;
}

QCoro::Task<bool> queueSessionClosing(std::shared_ptr<PosRepository> repository,
                                      std::optional<QJsonObject> branch,
                                      std::optional<QJsonObject> register_, QString sessionUuid,
                                      qint64 countedCash) {
    co_await closeCashSession(repository, branch, register_, sessionUuid, countedCash);
    co_return true;
}

} // namespace kavenori
