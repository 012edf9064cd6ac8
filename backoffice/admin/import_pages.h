#pragma once

// Importing a catalogue file into the store (checked and previewed first, written on
// confirmation in one transaction) and exporting the catalogue in the same format.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

RouteAnswer catalogueImportPage(BackOffice& office, const ApiRequest& request);
RouteAnswer catalogueImportPreview(BackOffice& office, const ApiRequest& request);
RouteAnswer catalogueImportConfirm(BackOffice& office, const ApiRequest& request);
RouteAnswer catalogueExport(BackOffice& office, const ApiRequest& request);

} // namespace kavenori::backoffice::admin
