/*
 * Builds one query over rejected_operations, narrowed to a register when one is given, and copies
 * each result row into a RejectionRow with names looked up in registers, branches and users.
 */
#include "backoffice/reports/rejections.h"

#include "backoffice/database/database.h"

namespace kavenori::backoffice {

QList<RejectionRow> rejections(const Database& database, qint64 storeId,
                               std::optional<qint64> registerId, int limit) {
    QVariantList values{storeId};
    QString condition = QStringLiteral("o.store_id = ?");
    if (registerId) {
        condition += QStringLiteral(" AND o.register_id = ?");
        values.append(*registerId);
    }
    QList<RejectionRow> rows;
    // The LEFT JOINs and COALESCE keep an operation whose register, branch or user is not found,
    // with empty names. Values bind by position: the store, the register if given, then the limit.
    Database::Rows row = database.run(
        QStringLiteral("SELECT o.uuid, o.type, COALESCE(b.name, ''), COALESCE(r.name, ''),"
                       " COALESCE(u.name, ''), COALESCE(u.email, ''), o.message, o.operation,"
                       " o.first_seen_at, o.last_seen_at, o.attempts FROM rejected_operations o"
                       " LEFT JOIN registers r ON r.id = o.register_id LEFT JOIN branches b ON"
                       " b.id = r.branch_id LEFT JOIN users u ON u.id = o.user_id WHERE %1"
                       " ORDER BY o.last_seen_at DESC LIMIT ?")
            .arg(condition),
        values + QVariantList{limit});
    // Columns fill RejectionRow by position, so the SELECT list and the struct's fields must keep
    // the same order.
    while (row.next())
        rows.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                     row.value(3).toString(), row.value(4).toString(), row.value(5).toString(),
                     row.value(6).toString(), row.value(7).toString(), row.value(8).toString(),
                     row.value(9).toString(), row.value(10).toInt()});
    return rows;
}

} // namespace kavenori::backoffice
