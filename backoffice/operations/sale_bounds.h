#pragma once

// What one sale may hold. No till records more, and a sale past these is refused: one
// operation stays a short piece of work, and no cashier can push a product's stock to
// the edge of what a JSON number keeps.

#include <QtGlobal>

namespace kavenori::backoffice {

constexpr qsizetype maxSaleLines = 1000;
constexpr qint64 maxLineQuantity = 100000;
constexpr qint64 maxSaleUnits = 1000000;
constexpr qint64 maxSaleAmount = 1000000000; // DA

} // namespace kavenori::backoffice
