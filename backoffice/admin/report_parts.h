#pragma once

// What the sales, cash-session and closing-report pages share: the day, branch and
// register they are filtered by, and the day's totals by payment method.

#include "backoffice/admin/html.h"
#include "backoffice/reports/sales_report.h"

#include <QString>

namespace kavenori::backoffice::admin {

struct AdminContext;

struct DayFilter {
    QString day;                      // yyyy-MM-dd, today unless the request names a real date
    QString branchUuid, registerUuid; // empty: all
    SaleFilter sales;
};

DayFilter dayFilterOf(const AdminContext& context);
// A GET form choosing the day and, with `byBranch`, the branch; always the register.
Html dayFilterForm(const AdminContext& context, const DayFilter& filter, const QString& action,
                   bool byBranch);
// Taken, refunded and net, by payment method.
Html totalsTable(const AdminContext& context, const DayTotals& totals);

} // namespace kavenori::backoffice::admin
