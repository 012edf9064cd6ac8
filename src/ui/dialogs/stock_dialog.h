#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// The stock-adjustment sheet: the product or variant (a drop-down searched by
// typing), add or remove, and the quantity. Gives the choices, or none when
// cancelled.
QCoro::Task<std::optional<StockAdjustmentAnswer>>
askStockAdjustmentOver(QWidget* screen, QWidget* content, StockAdjustmentRequest request);

} // namespace kavenori
