#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// The variant choice: a list titled with the product's title; a tap (or Enter)
// on an entry chooses it. Gives the entry's position, or none when dismissed.
QCoro::Task<std::optional<int>> chooseVariantOver(QWidget* screen, QWidget* content,
                                                  VariantChoice choice);

} // namespace kavenori
