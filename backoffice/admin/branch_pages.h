#pragma once

// Branches and registers in the admin: each branch with its register, the register's last
// upload and the operations refused to it; creating a branch (with its register) and
// renaming either. Every change is audited.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

RouteAnswer branchesPage(BackOffice& office, const ApiRequest& request);
RouteAnswer branchCreate(BackOffice& office, const ApiRequest& request);
RouteAnswer branchRename(BackOffice& office, const ApiRequest& request);
RouteAnswer registerRename(BackOffice& office, const ApiRequest& request);

} // namespace kavenori::backoffice::admin
