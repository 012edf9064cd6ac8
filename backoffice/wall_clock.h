#pragma once

#include <QDateTime>

namespace kavenori::backoffice {

// The wall clock in milliseconds since the epoch, as the database keeps every time.
inline qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace kavenori::backoffice
