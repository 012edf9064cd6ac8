/*
 * Goes through the steps of a start in order, database first and then TLS, and stops at the first
 * that fails with status 1. The database is really opened, not just looked at, so its tables may
 * change; it is closed again on return.
 */
#include "backoffice/command/config_check.h"

#include "backoffice/command/console.h"
#include "backoffice/database/database.h"
#include "backoffice/http/tls_files.h"

#include <QDateTime>

namespace kavenori::backoffice {

int checkConfiguration(const ServerOptions& options) {
    QString problem;
    // Parsed here only to have a name to print, since open() parses the path again. When parsing
    // fails, open() is not tried and `problem` keeps the parser's reason.
    const std::optional<DatabaseLocation> location =
        DatabaseLocation::parse(options.databasePath, &problem);
    Database database;
    if (!location || !database.open(options.databasePath, &problem)) {
        complain(QStringLiteral("Database: %1").arg(problem));
        return 1;
    }
    say(QStringLiteral("Database: %1 opens and its tables are up to date.")
            .arg(location->displayName()));
    if (options.plainHttp) {
        say(QStringLiteral("TLS: off (--insecure-http)."));
    } else {
        const std::optional<TlsSetup> tls = prepareTls(options, &problem);
        if (!tls) {
            complain(QStringLiteral("TLS: %1").arg(problem));
            return 1;
        }
        const QSslCertificate certificate = tls->configuration.localCertificate();
        if (certificate.expiryDate() <= QDateTime::currentDateTimeUtc()) {
            complain(QStringLiteral("TLS: the certificate expired on %1")
                         .arg(certificate.expiryDate().toString(Qt::ISODate)));
            return 1;
        }
        // An empty CA path means the certificate came from --tls-cert; otherwise it is the locally
        // generated one.
        say(QStringLiteral("TLS: %1, valid until %2.")
                .arg(tls->caCertificatePath.isEmpty()
                         ? QStringLiteral("the certificate %1 and its key are read")
                               .arg(options.tlsCertificatePath)
                         : QStringLiteral("the local certificate, CA in %1")
                               .arg(tls->caCertificatePath),
                     certificate.expiryDate().toString(Qt::ISODate)));
    }
    // Nothing is bound here, so --port 0 is printed as 0.
    say(QStringLiteral("Listens on %1 port %2.").arg(options.address.toString()).arg(options.port));
    return 0;
}

} // namespace kavenori::backoffice
