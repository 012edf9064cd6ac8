#pragma once

// The operations registers upload. Each is checked and applied in its own
// transaction, in order; a rejected one changes nothing and does not stop the next.
// An accepted uuid is remembered, so a copy sent again is answered "duplicate"
// (with the same sale) and applied once only; a rejected one is checked afresh.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace kavenori::backoffice {

class Branches;
class Catalogue;
class Database;
class StockBook;

class Operations {
public:
    Operations(const Database& database, const Branches& branches, const Catalogue& catalogue,
               const StockBook& stock);

    // One result per operation, in the same order: {uuid, status, message?, sale?}.
    QJsonArray apply(qint64 storeId, const QString& storeUuid, const QJsonArray& operations) const;
    // How many times the effects of an operation were recorded.
    int recordedCount(const QString& operationUuid) const;

private:
    QJsonObject applyOne(qint64 storeId, const QString& storeUuid, const QJsonValue& value) const;

    const Database& _database;
    const Branches& _branches;
    const Catalogue& _catalogue;
    const StockBook& _stock;
};

} // namespace kavenori::backoffice
