#include "backoffice/database/database.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/operations/operation_handlers.h"

namespace kavenori::backoffice {

Verdict openCashSession(const OperationContext& operation, const OperationServices& services) {
    FieldReader payload(operation.payload);
    const QString sessionUuid = payload.uuid(QStringLiteral("sessionUuid"));
    const qint64 openingCash = payload.integer(QStringLiteral("openingCash"), 0);
    if (!payload.ok())
        return Verdict::rejected(payload.problem());
    Database::Rows existing = services.database.run(
        QStringLiteral("SELECT closed_at FROM cash_sessions WHERE uuid = ?"), {sessionUuid});
    if (existing.next())
        return Verdict::rejected(
            existing.isNull(0) ? QStringLiteral("Cette session de caisse est déjà ouverte.")
                               : QStringLiteral("Cette session de caisse est déjà clôturée."));
    services.database.insert(
        QStringLiteral("INSERT INTO cash_sessions (uuid, register_id, opening_cash, opened_at,"
                       " open_operation_uuid) VALUES (?, ?, ?, ?, ?)"),
        {sessionUuid, operation.registerId, openingCash, operation.occurredAt, operation.uuid});
    return Verdict::accepted();
}

Verdict closeCashSession(const OperationContext& operation, const OperationServices& services) {
    FieldReader payload(operation.payload);
    const QString sessionUuid = payload.uuid(QStringLiteral("sessionUuid"));
    const qint64 countedCash = payload.integer(QStringLiteral("countedCash"), 0);
    if (!payload.ok())
        return Verdict::rejected(payload.problem());
    Database::Rows session = services.database.run(
        QStringLiteral("SELECT register_id, closed_at FROM cash_sessions WHERE uuid = ?"),
        {sessionUuid});
    if (!session.next())
        return Verdict::rejected(QStringLiteral("Session de caisse inconnue."));
    if (session.value(0).toLongLong() != operation.registerId)
        return Verdict::rejected(
            QStringLiteral("Cette session de caisse est ouverte sur une autre caisse."));
    if (!session.isNull(1))
        return Verdict::rejected(QStringLiteral("Cette session de caisse est déjà clôturée."));
    services.database.change(
        QStringLiteral("UPDATE cash_sessions SET counted_cash = ?, closed_at = ?,"
                       " close_operation_uuid = ? WHERE uuid = ?"),
        {countedCash, operation.occurredAt, operation.uuid, sessionUuid});
    return Verdict::accepted();
}

} // namespace kavenori::backoffice
