#pragma once

// What the admin finds products by, kept beside each product:
//  - its search text: titles, sku and barcode and its variants' codes, folded so that
//    case and accents do not matter ("Café" is found by "cafe" or "CAFÉ") and Arabic
//    diacritics neither (products.search_text);
//  - each product's and variant's sku and barcode folded to one case (sku_key,
//    barcode_key), the form a code is looked up and compared in.

#include <QString>
#include <QStringList>

namespace kavenori::backoffice {

class Database;

// Lower case, without accents or other combining marks, spaces collapsed.
QString foldedForSearch(const QString& text);
// The folded texts, one space apart; never null.
QString searchTextOf(const QStringList& texts);
// The form codes are compared in; never null.
QString codeKey(const QString& code);

// Writes one product's keys (and its variants') from their rows.
void refreshProductKeys(const Database& database, qint64 productId);
// Writes every product's and variant's: for a database that has none yet.
void fillProductKeys(const Database& database);

} // namespace kavenori::backoffice
