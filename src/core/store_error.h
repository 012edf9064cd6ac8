#pragma once

#include <QString>

#include <stdexcept>

namespace kavenori {

// A local store (preferences or secure store) could not be read or written.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace kavenori
