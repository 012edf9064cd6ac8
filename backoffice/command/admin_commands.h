#pragma once

// The admin's work from the command line, for scripts, on the same code as the web admin:
//   kavenori-backoffice import-catalogue FILE.csv --db DB [--store S] [--branch B]
//   kavenori-backoffice add-member --db DB [--store S] --email E --name N [--role R]
//       (the first password on standard input)
// Each prints what it did and exits 0; a problem with the data exits 1 (for a file, each
// problem with its line and column), a mistake on the command line 2.

#include <QStringList>

#include <optional>

namespace kavenori::backoffice {

// The exit status when arguments[1] names one of these commands; none otherwise.
std::optional<int> runAdminCommand(const QStringList& arguments);

} // namespace kavenori::backoffice
