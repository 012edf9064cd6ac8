#pragma once

// The server's TLS identity: the certificate and key it was given, or a local CA and
// a localhost certificate signed by it, generated with the openssl command into the
// data folder on first start and reused afterwards.

#include "backoffice/server_options.h"

#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

struct TlsSetup {
    QSslConfiguration configuration;
    QString caCertificatePath; // empty when given a certificate
};

std::optional<TlsSetup> prepareTls(const ServerOptions& options, QString* error);

} // namespace kavenori::backoffice
