#pragma once

// The store's branches and registers as choices of the admin's forms and filters.

#include "backoffice/admin/form_fields.h"

#include <optional>

namespace kavenori::backoffice::admin {

struct AdminContext;

// Branches by uuid; with `everyLabel`, a first choice (value empty) for all of them.
QList<Choice> branchChoices(const AdminContext& context, const QString& everyLabel = {});
QList<Choice> registerChoices(const AdminContext& context, const QString& everyLabel = {});
// The branch (or register) of the store a request names by uuid; none when it names none
// or another store's.
std::optional<qint64> branchNamed(const AdminContext& context, const QString& uuid);
std::optional<qint64> registerNamed(const AdminContext& context, const QString& uuid);

} // namespace kavenori::backoffice::admin
