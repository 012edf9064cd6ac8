#pragma once

// A store's catalogue as the file the import reads (see catalogue_import.h): UTF-8 with a
// byte order mark, semicolons (as a French spreadsheet expects), a header line, then each
// product that is not archived, in creation order, followed by its variants' lines. The
// stock is the branch's; where it is below zero (sold offline past what was counted) the
// cell is left empty, so that importing the file back changes nothing. Importing an
// export back changes nothing.

#include <QByteArray>

#include <functional>

namespace kavenori::backoffice {

class Database;

// Hands the file over piece by piece to `put`, which answers false to stop.
void exportCatalogue(const Database& database, qint64 storeId, qint64 branchId,
                     const std::function<bool(QByteArray piece)>& put);

} // namespace kavenori::backoffice
