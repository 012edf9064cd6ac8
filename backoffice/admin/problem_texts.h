#pragma once

// Problems of the admin's forms and of catalogue files, said in the reader's language.

#include "backoffice/admin/admin_language.h"
#include "backoffice/catalogue/catalogue_problems.h"
#include "backoffice/stores/staff.h"

namespace kavenori::backoffice::admin {

QString problemText(Language language, const FieldProblem& problem);
QString staffProblemText(Language language, StaffProblem problem);

} // namespace kavenori::backoffice::admin
