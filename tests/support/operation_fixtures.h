#pragma once

// Sale operations for tests, benchmarks and the crash child.

#include <QJsonArray>
#include <QJsonObject>

namespace kavenori::testing {

// One sale line of `quantity` units of a product.
QJsonArray saleLines(const QString& productUuid, qint64 quantity = 1, qint64 unitPrice = 100);
// A cash payment of the amount.
QJsonArray cashPayment(qint64 amount);
// A whole cash sale as the outbox holds it, made now, without a store of its own.
QJsonObject cashSale(const QString& productUuid, const QString& branchUuid,
                     const QString& registerUuid, qint64 quantity = 1, qint64 unitPrice = 100);

} // namespace kavenori::testing
