#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// The new-branch sheet: name, code and address. Gives the three fields as typed,
// or none when cancelled.
QCoro::Task<std::optional<NewBranchFields>> askNewBranchOver(QWidget* screen, QWidget* content,
                                                             NewBranchTexts texts);

} // namespace kavenori
