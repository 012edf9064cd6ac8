#pragma once

// Generated products for the demo store and for benchmarks: groceries, household
// goods and clothes with French, Arabic and English titles, prices from 30 to
// 25,000 DA, and every eighth product a variable clothing item with size and colour
// variants. The same index always gives the same product.

#include <QJsonObject>

namespace kavenori::backoffice {

// The fields createProduct takes, for the index-th product of a store. Skus and
// 13-digit barcodes are unique for distinct indexes.
QJsonObject generatedProduct(int index);

// A plausible stock for one product or variant (0 for about one in nine).
qint64 generatedStock(int index, int branchOrdinal, int variantOrdinal);

} // namespace kavenori::backoffice
