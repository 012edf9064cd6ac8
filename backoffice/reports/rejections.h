#pragma once

// The operations the back office refused to registers and still refuses (a register
// sends a refused operation again at every pass until it is accepted or set aside):
// what it was, from which register and signed-in member, why, and how often.

#include <QList>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Database;

struct RejectionRow {
    QString uuid, type, branchName, registerName, userName, userEmail, message, operation;
    QString firstSeenAt, lastSeenAt;
    int attempts = 0;
};

// Newest first; a register's, or the store's.
QList<RejectionRow> rejections(const Database& database, qint64 storeId,
                               std::optional<qint64> registerId, int limit);

} // namespace kavenori::backoffice
