#pragma once

// A store's branches, each with its one register and its cashiers.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Database;

// Limits of a branch's texts.
constexpr qsizetype maxBranchNameLength = 120;
constexpr qsizetype maxBranchCodeLength = 32;
constexpr qsizetype maxBranchAddressLength = 300;

struct BranchDraft {
    QString name;
    QString code;
    QString address; // empty: none
    bool webFulfillment = false;
    QString registerName = QStringLiteral("Caisse 1");
};

// A branch as the admin lists it, with its register(s).
struct RegisterSummary {
    qint64 id = 0;
    QString uuid, name;
    QString lastUploadAt; // empty: never uploaded
    int rejectedOperations = 0;
};

struct BranchSummary {
    qint64 id = 0;
    QString uuid, name, code, address;
    bool webFulfillment = false;
    QList<RegisterSummary> registers;
};

class Branches {
public:
    explicit Branches(const Database& database);

    // The new branch's uuid, its register created with it; empty when the code (any case)
    // is already used in the store.
    QString create(qint64 storeId, const BranchDraft& draft);
    QString createCashier(qint64 branchId, const QString& name);
    // False when there is no such branch (or register) in the store.
    bool rename(qint64 storeId, qint64 branchId, const QString& name) const;
    bool renameRegister(qint64 storeId, qint64 registerId, const QString& name) const;

    QList<BranchSummary> summaries(qint64 storeId) const;
    std::optional<qint64> registerInStore(qint64 storeId, const QString& registerUuid) const;

    // {uuid, name, code, address (text or null), isWebFulfillment, storeUuid}
    QJsonObject record(qint64 branchId) const;
    // Every branch of the store, in creation order.
    QJsonArray records(qint64 storeId) const;
    // {uuid, name, branchUuid}
    QJsonObject registerRecord(qint64 branchId) const;
    // [{uuid, name}]
    QJsonArray cashierRecords(qint64 branchId) const;

    std::optional<qint64> branchId(const QString& branchUuid) const;
    std::optional<qint64> branchInStore(qint64 storeId, const QString& branchUuid) const;
    std::optional<qint64> registerInBranch(qint64 branchId, const QString& registerUuid) const;
    std::optional<qint64> cashierInBranch(qint64 branchId, const QString& cashierUuid) const;
    QString registerUuid(qint64 branchId) const;

private:
    const Database& _database;
};

} // namespace kavenori::backoffice
