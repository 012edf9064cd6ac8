/*
 * Composes cash sale operations from smaller pieces, a line list and a payment list, which can
 * also be used alone. The envelope around them comes from the register's own core code, so the
 * fixtures follow its format.
 */
#include "operation_fixtures.h"

#include "core/identifiers.h"
#include "core/operations.h"

namespace kavenori::testing {

// Each call makes a new line uuid, so two otherwise equal sales still differ.
QJsonArray saleLines(const QString& productUuid, qint64 quantity, qint64 unitPrice) {
    return QJsonArray{QJsonObject{{QStringLiteral("lineUuid"), uuidV4()},
                                  {QStringLiteral("productUuid"), productUuid},
                                  {QStringLiteral("quantity"), quantity},
                                  {QStringLiteral("unitPrice"), unitPrice}}};
}

QJsonArray cashPayment(qint64 amount) {
    return QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("CASH")},
                                  {QStringLiteral("amount"), amount}}};
}

QJsonObject cashSale(const QString& productUuid, const QString& branchUuid,
                     const QString& registerUuid, qint64 quantity, qint64 unitPrice) {
    return operationEnvelope(
        QStringLiteral("sale"), branchUuid, registerUuid,
        {{QStringLiteral("items"), saleLines(productUuid, quantity, unitPrice)},
         {QStringLiteral("payments"), cashPayment(quantity * unitPrice)},
         {QStringLiteral("discountTotal"), 0}});
}

} // namespace kavenori::testing
