#pragma once

#include "app/pos_dialogs.h"

class QWidget;

namespace kavenori {

// The operations and alerts, one entry each: what, when, state and the message in
// full. "Set aside" shows when an entry can be set aside and acts on the selected
// one. Gives the position of the entry to set aside, or none when closed.
QCoro::Task<std::optional<int>> chooseFromOutboxOver(QWidget* screen, QWidget* content,
                                                     OutboxListing listing);

} // namespace kavenori
