#pragma once

#include <QFont>

namespace kavenori {

// The receipt's font: the bundled Cairo, which holds the Latin and the Arabic
// glyphs (Arabic shaped by Qt, right to left), then the bundled font of the
// narrow no-break space that French amounts are grouped with; unhinted so that
// the page shows text exactly as it was measured, at any resolution.
QFont receiptFont();

} // namespace kavenori
