#pragma once

#include "pos_dialogs.h"

#include "core/local_stores.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace kavenori {

// What the screen needs from its surroundings: the stores, the platform's
// persistent-storage hook and the dialogs.
struct PosHomeServices {
    LocalStores stores;
    std::function<QCoro::Task<bool>()> requestPersistentStorage;
    std::shared_ptr<PosDialogs> dialogs;
};

} // namespace kavenori
