#pragma once

// Password storage: PBKDF2-SHA256 with a per-user random salt and the iteration
// count kept beside the hash, so a later change of the count keeps old hashes valid.

#include <QByteArray>
#include <QString>

namespace kavenori::backoffice {

struct PasswordHash {
    QByteArray hash;
    QByteArray salt;
    int iterations = 0;
};

PasswordHash hashPassword(const QString& password, int iterations);

// Compares in constant time.
bool passwordMatches(const QString& password, const PasswordHash& stored);

} // namespace kavenori::backoffice
