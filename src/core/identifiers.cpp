/*
 * Builds the text of random identifiers and of local timestamps; the two functions share no state.
 */
#include "identifiers.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace kavenori {

QString uuidV4() {
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<quint8, 16> bytes;
    std::memcpy(bytes.data(), words.data(), bytes.size());
    // The high four bits become the version: 0xAB turns into 0x4B.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    // The top two bits become 10, the variant: 0xFF turns into 0xBF.
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes group the digits 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QLatin1Char(hex[bytes[i] >> 4]);
        text += QLatin1Char(hex[bytes[i] & 0x0F]);
    }
    return text;
}

QString localTimestamp(const QDateTime& moment) {
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace kavenori
