#pragma once

// The store's staff in the admin: members with their roles, adding one, changing a
// password or a role, removing a member. Every change is audited.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

RouteAnswer staffPage(BackOffice& office, const ApiRequest& request);
RouteAnswer staffAdd(BackOffice& office, const ApiRequest& request);
RouteAnswer staffPassword(BackOffice& office, const ApiRequest& request);
RouteAnswer staffRole(BackOffice& office, const ApiRequest& request);
RouteAnswer staffRemove(BackOffice& office, const ApiRequest& request);

} // namespace kavenori::backoffice::admin
