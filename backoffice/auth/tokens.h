#pragma once

// Opaque tokens handed to clients once: random, URL-safe text; the database keeps only
// their SHA-256.

#include "backoffice/auth/random_bytes.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace kavenori::backoffice {

inline QByteArray newToken() {
    constexpr int tokenBytes = 32;
    return randomBytes(tokenBytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

inline QByteArray digestOf(const QByteArray& token) {
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}

} // namespace kavenori::backoffice
