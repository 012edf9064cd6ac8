#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace kavenori::backoffice {

inline QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Text in the 8-4-4-4-12 hexadecimal form of a UUID, in either case.
inline bool isUuidText(const QString& text) {
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return false;
    }
    return true;
}

// The current time as stored and sent: ISO 8601 in UTC with milliseconds.
inline QString timestampNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The server's local time in the registers' form (2024-05-01T09:05:03.007), for what is
// listed beside their operations.
inline QString localTimestampNow() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace kavenori::backoffice
