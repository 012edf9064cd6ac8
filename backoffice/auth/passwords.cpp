/*
 * Derives a salted hash for a new password and repeats the derivation with the stored salt and
 * count to check one.
 */
#include "backoffice/auth/passwords.h"

#include "backoffice/auth/random_bytes.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>

namespace kavenori::backoffice {

namespace {

// The salt size may change freely, since checking uses the stored salt. Changing hashBytes would
// make passwordMatches refuse every hash kept so far, because the sizes would differ.
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, hashBytes);
}

} // namespace

PasswordHash hashPassword(const QString& password, int iterations) {
    PasswordHash result;
    result.salt = randomBytes(saltBytes);
    result.iterations = iterations;
    result.hash = derive(password, result.salt, iterations);
    return result;
}

bool passwordMatches(const QString& password, const PasswordHash& stored) {
    const QByteArray candidate = derive(password, stored.salt, stored.iterations);
    if (candidate.size() != stored.hash.size())
        return false;
    // Gathers the differing bits of all bytes without leaving early, so the time does not tell
    // where the first difference lies.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ stored.hash[i]);
    return difference == 0;
}

} // namespace kavenori::backoffice
