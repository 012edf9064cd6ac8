#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// A question with its explanation, and two answers; the keyboard starts on the
// one that changes nothing. True only when confirmed.
QCoro::Task<bool> askConfirmationOver(QWidget* screen, QWidget* content,
                                      ConfirmationRequest request);

} // namespace kavenori
