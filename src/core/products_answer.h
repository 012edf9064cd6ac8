#pragma once

// An answer whose data holds the catalogue's products (the bootstrap, a pull), read
// on a worker thread. Its products (nearly all of it: 56 MB at 100,000 products) are
// taken out of the answer's text as they stand and checked record by record, never
// decoded whole into Qt's JSON values, which hold three to four times the text; the
// rest of the answer is decoded.

#include "product_records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace kavenori {

struct ProductsAnswer {
    QJsonObject payload; // the answer's data, without its products
    ProductRecords products;
    QString unusable; // why the answer cannot be used; empty when it can
};

ProductsAnswer readProductsAnswer(QByteArray body);

} // namespace kavenori
