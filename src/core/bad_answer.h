#pragma once

#include <QString>

#include <stdexcept>

namespace kavenori {

// The back office answered with a payload of a shape the register cannot use.
class BadAnswer : public std::runtime_error {
public:
    explicit BadAnswer(const QString& what)
        : std::runtime_error(
              QStringLiteral("Unexpected answer from the server: %1").arg(what).toStdString()) {}
};

} // namespace kavenori
