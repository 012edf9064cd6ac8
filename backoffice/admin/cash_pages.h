#pragma once

// Cash sessions in the admin: each session's opening float, cash taken and refunded while
// it was open, the cash expected, counted and the difference; and a register's closing
// report for a day, made to be printed from the browser.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

RouteAnswer cashSessionsPage(BackOffice& office, const ApiRequest& request);
RouteAnswer closingReportPage(BackOffice& office, const ApiRequest& request);

} // namespace kavenori::backoffice::admin
