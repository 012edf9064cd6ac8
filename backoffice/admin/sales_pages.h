#pragma once

// Sales in the admin: a day's sales (for the store, a branch or a register) with the day's
// totals by payment method, and one sale with its lines, payments and returns.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

RouteAnswer salesPage(BackOffice& office, const ApiRequest& request);
RouteAnswer saleView(BackOffice& office, const ApiRequest& request);

} // namespace kavenori::backoffice::admin
