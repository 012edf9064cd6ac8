#pragma once

// The catalogue in the admin: the list (search by title, sku or barcode, a page at a
// time), the product form (titles, codes, price and variants), archiving and restoring.
// Every change is audited and reaches registers through their next pull.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

RouteAnswer catalogueList(BackOffice& office, const ApiRequest& request);
RouteAnswer productNew(BackOffice& office, const ApiRequest& request);
RouteAnswer productEdit(BackOffice& office, const ApiRequest& request);
RouteAnswer productSave(BackOffice& office, const ApiRequest& request);
RouteAnswer productArchive(BackOffice& office, const ApiRequest& request);
RouteAnswer productRestore(BackOffice& office, const ApiRequest& request);

} // namespace kavenori::backoffice::admin
