#pragma once

// What the store's owner reads back: the operations refused to registers, and the log of
// every change made through the admin or the command line.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

RouteAnswer rejectedPage(BackOffice& office, const ApiRequest& request);
RouteAnswer auditPage(BackOffice& office, const ApiRequest& request);

} // namespace kavenori::backoffice::admin
