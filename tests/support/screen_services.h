#pragma once

#include "memory_stores.h"

#include "app/pos_home_services.h"

namespace kavenori::testing {

// The screen's services over test stores: a storage hook that answers at once,
// the given dialogs (none: the screen opens its own) and printing service.
PosHomeServices screenServices(TestStores& stores, bool persistentStorage = true,
                               std::shared_ptr<PosDialogs> dialogs = nullptr,
                               std::shared_ptr<PosPrinting> printing = nullptr);

} // namespace kavenori::testing
