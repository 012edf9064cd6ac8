#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// The return sheet: the sale, its line, the quantity and the refund method.
// Choosing a sale chooses its first line; the return can be saved only with a
// line chosen. Gives the choices, or none when cancelled.
QCoro::Task<std::optional<ReturnAnswer>> askReturnOver(QWidget* screen, QWidget* content,
                                                       ReturnRequest request);

} // namespace kavenori
