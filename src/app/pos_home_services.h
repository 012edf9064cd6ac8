#pragma once

#include "pos_dialogs.h"
#include "pos_printing.h"

#include "core/local_stores.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace kavenori {

// What the screen needs from its surroundings: the stores, the platform's
// persistent-storage hook, the dialogs and the printing service (none: the
// receipt preview does nothing).
struct PosHomeServices {
    LocalStores stores;
    std::function<QCoro::Task<bool>()> requestPersistentStorage;
    std::shared_ptr<PosDialogs> dialogs;
    std::shared_ptr<PosPrinting> printing;
};

} // namespace kavenori
