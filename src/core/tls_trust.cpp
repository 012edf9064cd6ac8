/*
 * Extends the process-wide default TLS configuration with the certificates of a PEM file, and
 * returns a reason, leaving that configuration unchanged, if it can get none.
 */
#include "tls_trust.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <optional>

namespace kavenori {

std::optional<QString> trustCertificateAuthorities(const QString& pemPath) {
    QFile file(pemPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(pemPath, file.errorString());
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (authorities.isEmpty())
        return QStringLiteral("no certificate in %1").arg(pemPath);
    // Starts from a copy of the current default, so the authorities already in it are kept.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return std::nullopt;
}

} // namespace kavenori
