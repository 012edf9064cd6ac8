#pragma once

#include <QJsonObject>

namespace kavenori::backoffice {

class Database;

// A recorded sale as the answer to its operation carries it, the first time and for
// every duplicate: {uuid, saleNumber, totalAmount, items: [{uuid, productUuid,
// variantUuid, quantity, unitPrice}], stockConflict, branchUuid, registerUuid, occurredAt}.
QJsonObject saleRecord(const Database& database, qint64 saleId);

} // namespace kavenori::backoffice
