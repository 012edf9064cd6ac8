#pragma once

#include "secure_store.h"

namespace kavenori {

// The secure store on the platform's keychain (Credential Manager on Windows,
// the Secret Service on Linux). Entries live under one service name, so two
// data folders can keep their secrets apart.
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString serviceName);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, std::optional<QString> value) override;

private:
    QString _service;
};

} // namespace kavenori
