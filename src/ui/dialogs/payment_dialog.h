#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// The payment sheet: the total, the cash and card fields and what remains to be
// paid; the sale can be confirmed only when the two amounts add up to the total.
// Gives the two amounts, or none when cancelled.
QCoro::Task<std::optional<PaymentAmounts>> askPaymentOver(QWidget* screen, QWidget* content,
                                                          PaymentRequest request);

} // namespace kavenori
