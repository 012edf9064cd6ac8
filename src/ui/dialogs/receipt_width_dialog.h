#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// The receipt's paper width: "58 mm" and "80 mm" in a list; a tap (or Enter)
// chooses. Gives the width in millimetres, or none when dismissed.
QCoro::Task<std::optional<int>> chooseReceiptWidthOver(QWidget* screen, QWidget* content,
                                                       ReceiptWidthChoice choice);

} // namespace kavenori
