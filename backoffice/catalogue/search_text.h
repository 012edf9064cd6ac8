#pragma once

// What the admin's catalogue search compares with: a product's titles, sku and barcode and
// its variants' codes, folded so that case and accents do not matter ("Café" is found by
// "cafe", "CAFÉ" or "café") and Arabic diacritics neither. Kept in products.search_text.

#include <QString>
#include <QStringList>

namespace kavenori::backoffice {

class Database;

// Lower case, without accents or other combining marks, spaces collapsed.
QString foldedForSearch(const QString& text);
// The folded texts, one space apart.
QString searchTextOf(const QStringList& texts);

// Writes the search text of one product from its row and its variants' rows.
void refreshSearchText(const Database& database, qint64 productId);
// Writes every product's: for a database whose products have none yet.
void fillSearchTexts(const Database& database);

} // namespace kavenori::backoffice
