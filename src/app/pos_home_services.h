#pragma once

#include "core/local_stores.h"

#include <QCoroTask>

#include <functional>

namespace kavenori {

// What the screen needs from its surroundings: the stores and the platform's
// persistent-storage hook.
struct PosHomeServices {
    LocalStores stores;
    std::function<QCoro::Task<bool>()> requestPersistentStorage;
};

} // namespace kavenori
