#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// A sheet with one hidden field of at most six digits: the unlock and PIN set-up
// dialogs. Gives the digits, or none when dismissed.
QCoro::Task<std::optional<QString>> askDigitsOver(QWidget* screen, QWidget* content,
                                                  PinDialogTexts texts);

} // namespace kavenori
