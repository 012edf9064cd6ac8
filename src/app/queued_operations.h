#pragma once

// The operations the screen records, each queued in one call that says whether
// it queued; returns and stock adjustments serve the diagnostics tool too.

#include "core/pos_repository.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kavenori {

// The refund methods a return offers, in the order the return dialog lists them.
inline const QStringList refundMethods{QStringLiteral("CASH"), QStringLiteral("BANK_CARD")};

// The lines of a recent sale; an absent list counts as empty.
QJsonArray saleLines(const QJsonObject& sale);

// A line of a sale the back office confirmed.
struct ConfirmedLine {
    QJsonObject sale;
    QJsonObject line;
};

// The line of one of the recent sales, by the sale's uuid and the line's saleItemUuid.
std::optional<ConfirmedLine> findConfirmedLine(const QJsonArray& recentSales,
                                               const QString& saleUuid,
                                               const QString& saleItemUuid);

// Queues the return of units of a confirmed sale's line, refunded in cash or by
// card. The quantity is not compared with what was sold: the back office judges
// it. Nothing is queued without a branch or a register: gives false then.
QCoro::Task<bool> queueReturn(std::shared_ptr<PosRepository> repository,
                              std::optional<QJsonObject> branch,
                              std::optional<QJsonObject> register_, ConfirmedLine returned,
                              qint64 quantity, QString refundMethod);

// Queues units of a product (no variant uuid) or of one of its variants added to
// (positive delta) or removed from stock. Nothing is queued for a delta of 0, or
// without a branch or a register: gives false then.
QCoro::Task<bool> queueStockAdjustment(std::shared_ptr<PosRepository> repository,
                                       std::optional<QJsonObject> branch,
                                       std::optional<QJsonObject> register_, QString productUuid,
                                       std::optional<QString> variantUuid, qint64 delta);

// Queues the sale of a cart's items, paid as the payments say.
QCoro::Task<bool> queueSale(std::shared_ptr<PosRepository> repository, QJsonObject branch,
                            QJsonObject register_, QJsonArray items, QJsonArray payments);

// Queue the opening of a cash session with its float, and the closing of the open
// one with the cash counted (operations.h); they always queue.
QCoro::Task<bool> queueSessionOpening(std::shared_ptr<PosRepository> repository,
                                      std::optional<QJsonObject> branch,
                                      std::optional<QJsonObject> register_, qint64 openingCash);
QCoro::Task<bool> queueSessionClosing(std::shared_ptr<PosRepository> repository,
                                      std::optional<QJsonObject> branch,
                                      std::optional<QJsonObject> register_, QString sessionUuid,
                                      qint64 countedCash);

} // namespace kavenori
