/*
 * Reports on the cash sessions opened on one day in a store, and on a single register's closing.
 * cashSessions first reads the session rows, then has addCashMovements sum the cash taken and
 * refunded during each. closingReport checks that the register belongs to the store, then joins
 * the day's totals with that register's sessions. Times are compared as text, so they must share
 * one layout that sorts by time.
 */
#include "backoffice/reports/cash_report.h"

#include "backoffice/database/database.h"

namespace kavenori::backoffice {

namespace {

// The register's cash sales and refunds between two of its local times (`until` empty:
// up to now).
void addCashMovements(const Database& database, CashSessionRow* session) {
    // An open session gets an end later than real times, so the same two queries serve open and
    // closed sessions.
    const QString until =
        session->closedAt.isEmpty() ? QStringLiteral("9999-12-31T23:59:59.999") : session->closedAt;
    // The order matches the placeholders of both queries. Both ends count, so a sale at the very
    // moment of closing is included.
    const QVariantList range{session->registerId, session->openedAt, until};
    // Sums payments, not sale totals: a sale paid 500 in cash and 300 by another method adds 500.
    session->cashSales =
        database
            .integer(QStringLiteral("SELECT COALESCE(SUM(p.amount), 0) FROM sale_payments p"
                                    " JOIN sales s ON s.id = p.sale_id WHERE s.register_id = ?"
                                    " AND s.occurred_at >= ? AND s.occurred_at <= ?"
                                    " AND p.method = 'CASH'"),
                     range)
            .value_or(0);
    // A return is valued at the price of the line sold, so 2 units at 150 make 300. It counts for
    // the register that took the return, which may not be the one that sold.
    session->cashRefunds =
        database
            .integer(QStringLiteral("SELECT COALESCE(SUM(t.quantity * i.unit_price), 0) FROM"
                                    " sale_returns t JOIN sale_items i ON i.id = t.sale_item_id"
                                    " WHERE t.register_id = ? AND t.occurred_at >= ?"
                                    " AND t.occurred_at <= ? AND t.refund_method = 'CASH'"),
                     range)
            .value_or(0);
}

} // namespace

QList<CashSessionRow> cashSessions(const Database& database, qint64 storeId, const QString& day,
                                   std::optional<qint64> registerId) {
    // The end of the day is excluded. A session belongs to the day it was opened, even if it
    // closes after midnight.
    QVariantList values{storeId, day, nextDay(day)};
    QString condition = QStringLiteral("b.store_id = ? AND c.opened_at >= ? AND c.opened_at < ?");
    if (registerId) {
        condition += QStringLiteral(" AND c.register_id = ?");
        // Appended last because its placeholder comes last in the condition.
        values.append(*registerId);
    }
    QList<CashSessionRow> sessions;
    // The last column is true for a session that has a closing time but no closing operation.
    Database::Rows row = database.run(
        QStringLiteral("SELECT c.uuid, b.name, r.name, r.id, c.opened_at, c.closed_at,"
                       " c.opening_cash, c.counted_cash, r.uuid, c.closed_at IS NOT NULL AND"
                       " c.close_operation_uuid IS NULL FROM cash_sessions c JOIN registers r ON"
                       " r.id = c.register_id JOIN branches b ON b.id = r.branch_id WHERE %1"
                       " ORDER BY c.opened_at, c.id")
            .arg(condition),
        values);
    while (row.next()) {
        CashSessionRow session;
        session.uuid = row.value(0).toString();
        session.branchName = row.value(1).toString();
        session.registerName = row.value(2).toString();
        session.registerId = row.value(3).toLongLong();
        session.openedAt = row.value(4).toString();
        // Null for an open session, which reads as the empty text that addCashMovements tests for.
        session.closedAt = row.value(5).toString();
        session.openingCash = row.value(6).toLongLong();
        // A session not counted keeps the field's default; reading the null would give a count of
        // 0.
        if (!row.isNull(7))
            session.countedCash = row.value(7).toLongLong();
        session.registerUuid = row.value(8).toString();
        session.closedByNewOpening = row.value(9).toBool();
        sessions.append(session);
    }
    // Runs once the rows are filled, since the sums need each session's register and times. It
    // costs two queries per session.
    for (CashSessionRow& session : sessions)
        addCashMovements(database, &session);
    return sessions;
}

std::optional<ClosingReport> closingReport(const Database& database, qint64 storeId,
                                           qint64 registerId, const QString& day) {
    Database::Rows row = database.run(
        QStringLiteral("SELECT b.name, r.name, b.id FROM registers r JOIN branches b ON"
                       " b.id = r.branch_id WHERE r.id = ? AND b.store_id = ?"),
        {registerId, storeId});
    // A register of another store gives no row, just like an unknown one.
    if (!row.next())
        return std::nullopt;
    ClosingReport report;
    report.branchName = row.value(0).toString();
    report.registerName = row.value(1).toString();
    report.day = day;
    report.totals = dayTotals(database, {storeId, day, std::nullopt, registerId});
    report.sessions = cashSessions(database, storeId, day, registerId);
    return report;
}

} // namespace kavenori::backoffice
