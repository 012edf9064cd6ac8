#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kavenori {

// The platform's credential store: text values under text keys.
// Failures throw StoreError.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores the value; no value deletes the key (deleting an absent key succeeds).
    virtual QCoro::Task<> write(QString key, std::optional<QString> value) = 0;
};

} // namespace kavenori
