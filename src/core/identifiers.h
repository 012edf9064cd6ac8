#pragma once

#include <QDateTime>
#include <QString>

namespace kavenori {

// A random version-4 UUID in its lower-case 36-character form, from the
// operating system's cryptographically secure source.
QString uuidV4();

// A moment in local wall-clock time, ISO 8601 without a zone, with milliseconds:
// 2026-12-15T09:05:03.007. (Qt's clock has no finer part to add.)
QString localTimestamp(const QDateTime& moment);

} // namespace kavenori
