#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// The opening and closing sheets of a cash session: one field of digits for an
// amount. Gives the digits as typed, or none when cancelled.
QCoro::Task<std::optional<QString>> askCashAmountOver(QWidget* screen, QWidget* content,
                                                      CashAmountRequest request);

} // namespace kavenori
