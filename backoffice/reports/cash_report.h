#pragma once

// Cash sessions and the closing report of a register's day. A session's expected cash is
// its opening float, plus the cash taken by its register's sales while it was open, minus
// the cash refunded by its register's returns meanwhile; the difference is what was
// counted at the close less what was expected.

#include "backoffice/reports/sales_report.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

class Database;

struct CashSessionRow {
    QString uuid, branchName, registerName, registerUuid;
    qint64 registerId = 0;
    QString openedAt, closedAt;      // closedAt empty while open
    bool closedByNewOpening = false; // the register opened another before this one's count
    qint64 openingCash = 0;
    std::optional<qint64> countedCash;
    qint64 cashSales = 0;
    qint64 cashRefunds = 0;
    qint64 expectedCash() const { return openingCash + cashSales - cashRefunds; }
    std::optional<qint64> difference() const {
        return countedCash ? std::optional(*countedCash - expectedCash()) : std::nullopt;
    }
};

struct ClosingReport {
    QString branchName, registerName, day;
    DayTotals totals;
    QList<CashSessionRow> sessions; // opened that day
};

// The sessions opened on `day` (a register's, or the store's), in the order they opened.
QList<CashSessionRow> cashSessions(const Database& database, qint64 storeId, const QString& day,
                                   std::optional<qint64> registerId);
// None when the register is not the store's.
std::optional<ClosingReport> closingReport(const Database& database, qint64 storeId,
                                           qint64 registerId, const QString& day);

} // namespace kavenori::backoffice
