#pragma once

// Stock per branch in the admin: each product's and variant's quantity at a branch, set
// or adjusted with a reason (audited, and sent to that branch's registers), and the
// branch's recent adjustments, made on registers or here.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

RouteAnswer stockPage(BackOffice& office, const ApiRequest& request);
RouteAnswer stockChange(BackOffice& office, const ApiRequest& request);

} // namespace kavenori::backoffice::admin
