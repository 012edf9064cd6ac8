#pragma once

// The operations registers upload. They are applied in order, in transactions of a few
// dozen, each operation in a savepoint of its own: a rejected one changes nothing and
// does not stop the next. An accepted uuid is claimed in the database before anything
// else is written (its unique key decides between back offices taking the same
// operation at once), so a copy sent again is answered "duplicate" (with the same sale)
// and applied once only; a rejected one is checked afresh.

#include "backoffice/auth/accounts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Branches;
class OfficeCatalogue;
class ChangeFeed;
class Database;
class ServerLog;
class StockBook;

// The store an upload is for, and the uploader's membership of it.
struct UploadScope {
    Membership membership;
    QString storeUuid;
    qint64 userId = 0;
};

// One request's operations, for the store of its scope.
struct Upload {
    UploadScope scope;
    QJsonArray operations;
};

class Operations {
public:
    Operations(const Database& database, const Accounts& accounts, const Branches& branches,
               const OfficeCatalogue& catalogue, const StockBook& stock, const ChangeFeed& feed,
               const ServerLog& log);

    // One result per operation, in the same order: {uuid, status, message?, sale?}.
    QJsonArray apply(const UploadScope& scope, const QJsonArray& operations) const;
    // Uploads applied in one transaction, in order, each as apply() would: their
    // stores are locked in order of id (so that two back offices doing the same never
    // wait on each other in a circle). One list of results per upload. Each upload must
    // fit one transaction (fitsOneTransaction); throws, having applied none, on failure.
    QList<QJsonArray> applyTogether(const QList<Upload>& uploads) const;
    // Whether apply() would take these operations in one transaction.
    static bool fitsOneTransaction(const QJsonArray& operations);
    // How many times the effects of an operation were recorded.
    int recordedCount(const QString& operationUuid) const;

private:
    QJsonObject applyOne(const UploadScope& scope, const QJsonValue& value) const;
    std::optional<QJsonObject> earlierAnswer(qint64 storeId, const QString& key,
                                             const QString& uuid) const;

    const Database& _database;
    const Accounts& _accounts;
    const Branches& _branches;
    const OfficeCatalogue& _catalogue;
    const StockBook& _stock;
    const ChangeFeed& _feed;
    const ServerLog& _log;
};

} // namespace kavenori::backoffice
