/*
 * Writes audit entries to the audit_log table and reads them back for one store. record() turns
 * the JSON values before and after into text or NULL, and recent() returns that text as stored,
 * without parsing it.
 */
#include "backoffice/audit_log.h"

#include "backoffice/database/database.h"
#include "backoffice/identifiers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kavenori::backoffice {

namespace {

// Objects and arrays become compact JSON, since QJsonDocument holds just these two. Other values
// become plain text, so true is stored as "true" without quotes, and a missing value as NULL.
QVariant stored(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return {};
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// An empty QVariant is bound as NULL, which keeps "no user" apart from an id of 0.
template <typename T> QVariant orNull(const std::optional<T>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

AuditLog::AuditLog(const Database& database) : _database(database) {}

void AuditLog::record(const AuditEntry& entry) const {
    _database.insert(QStringLiteral("INSERT INTO audit_log (store_id, user_id, at, action, subject,"
                                    " before_value, after_value) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {orNull(entry.storeId), orNull(entry.userId), timestampNow(), entry.action,
                      entry.subject, stored(entry.before), stored(entry.after)});
}

// The left join keeps entries without a user, whose name then reads as empty. Sorting by id gives
// a fixed order even when times are equal, so limit 50 with offset 50 continues where the first 50
// ended.
QList<AuditRow> AuditLog::recent(qint64 storeId, int limit, int offset) const {
    QList<AuditRow> rows;
    Database::Rows row = _database.run(
        QStringLiteral("SELECT a.at, u.name, a.action, a.subject, a.before_value, a.after_value"
                       " FROM audit_log a LEFT JOIN users u ON u.id = a.user_id"
                       " WHERE a.store_id = ? ORDER BY a.id DESC LIMIT ? OFFSET ?"),
        {storeId, limit, offset});
    while (row.next())
        rows.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                     row.value(3).toString(), row.value(4).toString(), row.value(5).toString()});
    return rows;
}

} // namespace kavenori::backoffice
