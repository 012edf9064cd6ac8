#pragma once

#include "preferences.h"
#include "secure_store.h"

#include <memory>

namespace kavenori {

// The two stores of one register: preferences and secrets.
struct LocalStores {
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<SecureStore> secure;
};

} // namespace kavenori
