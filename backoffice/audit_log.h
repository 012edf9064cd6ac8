#pragma once

// Every change made through the admin or the command line, kept for the store's owner:
// who made it (none for the command line), when, what (an action such as
// "product.update" and the subject it names) and the record before and after (null where
// there was none, or is none any more). Written inside the change's own transaction.

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Database;

struct AuditEntry {
    std::optional<qint64> storeId;
    std::optional<qint64> userId;
    QString action;
    QString subject;
    QJsonValue before;
    QJsonValue after;
};

struct AuditRow {
    QString at;
    QString userName; // empty for the command line
    QString action, subject, before, after;
};

class AuditLog {
public:
    explicit AuditLog(const Database& database);

    void record(const AuditEntry& entry) const;
    // The store's entries, newest first.
    QList<AuditRow> recent(qint64 storeId, int limit, int offset) const;

private:
    const Database& _database;
};

} // namespace kavenori::backoffice
