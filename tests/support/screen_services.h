#pragma once

#include "memory_stores.h"

#include "app/pos_home_services.h"

namespace kavenori::testing {

// The screen's services over test stores: a storage hook that answers at once,
// and the given dialogs (none: the screen opens its own).
PosHomeServices screenServices(TestStores& stores, bool persistentStorage = true,
                               std::shared_ptr<PosDialogs> dialogs = nullptr);

} // namespace kavenori::testing
