#pragma once

#include "store_error.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kavenori {

// The credential store cannot be used: not reachable (on Linux, no Secret Service
// on the session bus), locked, or refusing the register.
class SecureStoreUnavailable : public StoreError {
public:
    using StoreError::StoreError;
};

// The platform's credential store: text values under text keys.
// Failures throw SecureStoreUnavailable.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores the value; no value deletes the key (deleting an absent key succeeds).
    virtual QCoro::Task<> write(QString key, std::optional<QString> value) = 0;
};

} // namespace kavenori
