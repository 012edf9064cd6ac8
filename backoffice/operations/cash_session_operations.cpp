/*
 * Opens and closes cash sessions on behalf of a register. Each function reads its payload, checks
 * it against the stored session and returns a rejection before its first write. closed_at says
 * whether a session is over, close_operation_uuid whether its cash was counted, and the two can
 * differ. Neither function starts a transaction, so the caller's must cover the writes.
 */
#include "backoffice/database/database.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/http/reply_language.h"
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
    // A known session uuid is refused whatever its state, so a closed session is not opened again;
    // the state only picks the message.
    if (existing.next())
        return Verdict::rejected(
            existing.isNull(0)
                ? say(u"Cette session de caisse est déjà ouverte.",
                      u"جلسة الصندوق هذه مفتوحة بالفعل.", u"This cash session is already open.")
                : say(u"Cette session de caisse est déjà clôturée.",
                      u"جلسة الصندوق هذه مغلقة بالفعل.", u"This cash session is already closed."));
    // A register has one session open: the one it opened before is closed by this
    // opening, without a count (closed_at set, close_operation_uuid left empty).
    services.database.change(
        QStringLiteral("UPDATE cash_sessions SET closed_at = ? WHERE register_id = ?"
                       " AND closed_at IS NULL"),
        {operation.occurredAt, operation.registerId});
    // Has to follow the UPDATE: inserted earlier, the new row would itself match the register with
    // closed_at NULL and be closed at once.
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
        QStringLiteral("SELECT register_id, close_operation_uuid FROM cash_sessions"
                       " WHERE uuid = ?"),
        {sessionUuid});
    if (!session.next())
        return Verdict::rejected(say(u"Session de caisse inconnue.", u"جلسة صندوق غير معروفة.",
                                     u"Unknown cash session."));
    // The session must belong to the register that sends the operation; one register cannot close
    // another's.
    if (session.value(0).toLongLong() != operation.registerId)
        return Verdict::rejected(say(u"Cette session de caisse est ouverte sur une autre caisse.",
                                     u"جلسة الصندوق هذه مفتوحة على صندوق آخر.",
                                     u"This cash session is open on another register."));
    // A session closed by a later opening still takes its count.
    if (!session.isNull(1))
        return Verdict::rejected(say(u"Cette session de caisse est déjà clôturée.",
                                     u"جلسة الصندوق هذه مغلقة بالفعل.",
                                     u"This cash session is already closed."));
    // COALESCE keeps a closing time that is already set. If a session was closed by an opening at
    // 12:00 and its count comes with 12:05, closed_at stays 12:00 while the count and the
    // operation uuid are filled in. A session still open gets 12:05. Once close_operation_uuid is
    // set, the test above refuses another count.
    services.database.change(
        QStringLiteral("UPDATE cash_sessions SET counted_cash = ?,"
                       " closed_at = COALESCE(closed_at, ?), close_operation_uuid = ?"
                       " WHERE uuid = ?"),
        {countedCash, operation.occurredAt, operation.uuid, sessionUuid});
    return Verdict::accepted();
}

} // namespace kavenori::backoffice
