/*
 * Makes random byte strings of a given length.
 */
#pragma once

#include <QByteArray>
#include <QRandomGenerator>

#include <vector>

namespace kavenori::backoffice {

// Bytes from the system's secure generator.
inline QByteArray randomBytes(int count) {
    // Rounds up to whole 32-bit words: 5 bytes take 2 words, and the 3 spare bytes are dropped.
    std::vector<quint32> words((static_cast<size_t>(count) + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    return QByteArray(reinterpret_cast<const char*>(words.data()), count);
}

} // namespace kavenori::backoffice
