#pragma once

// What the admin shows of uploads besides their effects: the operations refused to
// registers (kept, with the latest reason, until a later copy is accepted: a register
// sends a refused operation again at every pass) and each register's last upload.
// Written inside the upload's transaction.

#include <QJsonObject>
#include <QSet>
#include <QString>

namespace kavenori::backoffice {

class Database;

class UploadLedger {
public:
    UploadLedger(const Database& database, qint64 storeId, qint64 userId);

    // The verdict on one operation, as answered to the register.
    void note(const QJsonObject& operation, const QJsonObject& result);
    // Marks every register named by the operations noted as having uploaded now.
    void finish();

private:
    void noteRejection(const QString& uuid, const QJsonObject& operation, const QString& message);

    const Database& _database;
    qint64 _storeId;
    qint64 _userId;
    QString _now;
    QSet<QString> _registers;
};

} // namespace kavenori::backoffice
