#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace kavenori::backoffice {

inline QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The current time as stored and sent: ISO 8601 in UTC with milliseconds.
inline QString timestampNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace kavenori::backoffice
