#pragma once

// Catalogue files checked by the admin and waiting for their member's confirmation: kept
// in the database (any back office sharing it can take the confirmation) for an hour.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavenori::backoffice {
class Database;
}

namespace kavenori::backoffice::admin {

struct PendingImport {
    qint64 branchId = 0;
    QString fileName;
    QByteArray content;
};

class PendingImports {
public:
    explicit PendingImports(const Database& database) : _database(database) {}

    // The token the confirmation names.
    QString keep(qint64 userId, qint64 storeId, const PendingImport& file) const;
    // The file kept under `token` by this member for this store, if still there.
    std::optional<PendingImport> find(const QString& token, qint64 userId, qint64 storeId) const;
    void drop(const QString& token) const;

private:
    const Database& _database;
};

} // namespace kavenori::backoffice::admin
