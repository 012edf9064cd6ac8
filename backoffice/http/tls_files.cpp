/*
 * Builds the TLS configuration a server listens with, from a certificate and a key on disk. When
 * either path option is set, prepareTls loads just those files; otherwise it first has
 * generateMissing fill the data folder, then loads the localhost pair from there. Both ways end in
 * configuration(), so a supplied pair and a generated one are set up alike. The helpers write a
 * message through the error pointer before they return failure, and do not test that pointer, so
 * it must point to a real string.
 */
#include "backoffice/http/tls_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include <array>

namespace kavenori::backoffice {

namespace {

// File names inside the data folder.
const QString caCertificateFile = QStringLiteral("ca.pem");
const QString caKeyFile = QStringLiteral("ca.key");
const QString certificateFile = QStringLiteral("localhost.pem");
const QString keyFile = QStringLiteral("localhost.key");
// Handed to openssl as a bare name, which resolves because the process runs in the data folder.
const QString requestConfigFile = QStringLiteral("openssl-request.cnf");

// The extensions of both certificates; written beside them only while openssl runs.
constexpr char requestConfig[] = "[req]\n"
                                 "distinguished_name = subject\n"
                                 "prompt = no\n"
                                 "[subject]\n"
                                 "CN = localhost\n"
                                 "[ca]\n"
                                 "basicConstraints = critical, CA:TRUE\n"
                                 "keyUsage = critical, keyCertSign, cRLSign\n"
                                 "subjectKeyIdentifier = hash\n"
                                 "[server]\n"
                                 "basicConstraints = critical, CA:FALSE\n"
                                 "keyUsage = critical, digitalSignature\n"
                                 "extendedKeyUsage = serverAuth\n"
                                 "subjectAltName = DNS:localhost, IP:127.0.0.1\n"
                                 "subjectKeyIdentifier = hash\n"
                                 "authorityKeyIdentifier = keyid\n";

// Makes openssl create a fresh P-256 key in the same run as the certificate. -nodes leaves the key
// file unencrypted, which readKey depends on: it loads keys without a passphrase.
QStringList newKeyArguments(const QString& keyPath) {
    return {QStringLiteral("-newkey"),
            QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"),
            QStringLiteral("-keyout"),
            keyPath};
}

// Blocks the calling thread for up to a minute. The caller's arguments decide what comes out: a
// self-signed certificate, or, with -CA and -CAkey, one signed by that CA.
bool runOpenssl(const QDir& folder, const QStringList& arguments, QString* error) {
    QProcess openssl;
    openssl.setWorkingDirectory(folder.path());
    openssl.start(QStringLiteral("openssl"),
                  QStringList{QStringLiteral("req"), QStringLiteral("-config"), requestConfigFile,
                              QStringLiteral("-x509")} +
                      arguments);
    // The wait also fails when openssl could not be started, for instance because it is not on the
    // PATH. A refusal by openssl itself shows only in the exit code and on stderr, hence both
    // texts in the message.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl failed: %1 %2")
                     .arg(openssl.errorString(),
                          QString::fromLocal8Bit(openssl.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

// Creates whatever of the CA and the localhost certificate is missing in `folder`.
bool generateMissing(const QDir& folder, QString* error) {
    // A certificate and its key are one unit: with ca.pem present but ca.key gone nothing could be
    // signed, so both are made again.
    const bool needCa = !folder.exists(caCertificateFile) || !folder.exists(caKeyFile);
    // A new CA forces a new localhost certificate, because the old one would not verify against
    // the new ca.pem. Losing only ca.key thus leads to two openssl runs; losing only localhost.key
    // leads to one, and clients that trust the CA notice nothing.
    const bool needCertificate =
        needCa || !folder.exists(certificateFile) || !folder.exists(keyFile);
    if (!needCertificate)
        return true;
    QFile config(folder.filePath(requestConfigFile));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        config.write(requestConfig) < 0) {
        *error = QStringLiteral("Cannot write %1: %2").arg(config.fileName(), config.errorString());
        return false;
    }
    // Closed before openssl starts, so that the buffered text is in the file when the other
    // process opens it.
    config.close();
    // The CA run has to come first, since the second run signs with the files it writes. If it
    // fails, && skips the second run and the error keeps the first cause.
    const bool done =
        (!needCa || runOpenssl(folder,
                               newKeyArguments(caKeyFile) +
                                   QStringList{QStringLiteral("-out"), caCertificateFile,
                                               QStringLiteral("-days"), QStringLiteral("3650"),
                                               QStringLiteral("-subj"),
                                               QStringLiteral("/CN=Kavenori back office local CA"),
                                               QStringLiteral("-extensions"), QStringLiteral("ca")},
                               error)) &&
        runOpenssl(folder,
                   QStringList{QStringLiteral("-CA"), caCertificateFile, QStringLiteral("-CAkey"),
                               caKeyFile} +
                       newKeyArguments(keyFile) +
                       QStringList{QStringLiteral("-out"), certificateFile, QStringLiteral("-days"),
                                   QStringLiteral("825"), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=localhost"), QStringLiteral("-extensions"),
                                   QStringLiteral("server")},
                   error);
    config.remove();
    return done;
}

std::optional<QSslKey> readKey(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray pem = file.readAll();
    // QSslKey must be told the algorithm and is null when the PEM holds another kind, so each is
    // tried in turn. EC is what newKeyArguments creates; RSA can only come from a supplied file.
    for (const QSsl::KeyAlgorithm algorithm : std::array{QSsl::Ec, QSsl::Rsa}) {
        const QSslKey key(pem, algorithm);
        if (!key.isNull())
            return key;
    }
    *error = QStringLiteral("%1 holds no readable EC or RSA private key").arg(path);
    return std::nullopt;
}

std::optional<QSslConfiguration> configuration(const QString& certificatePath,
                                               const QString& keyPath, QString* error) {
    // Reads all certificates in the file, so intermediates can follow the server's own
    // certificate, which has to come first in the chain.
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificatePath);
    if (chain.isEmpty()) {
        *error = QStringLiteral("%1 holds no readable certificate").arg(certificatePath);
        return std::nullopt;
    }
    const std::optional<QSslKey> key = readKey(keyPath, error);
    if (!key)
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(*key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

} // namespace

std::optional<TlsSetup> prepareTls(const ServerOptions& options, QString* error) {
    if (!QSslSocket::supportsSsl()) {
        *error = QStringLiteral("This Qt has no TLS backend");
        return std::nullopt;
    }
    // One path is enough to choose the supplied pair. With only the certificate path set, reading
    // the empty key path fails and so does the call, instead of falling back to a generated
    // certificate.
    if (!options.tlsCertificatePath.isEmpty() || !options.tlsKeyPath.isEmpty()) {
        std::optional<QSslConfiguration> given =
            configuration(options.tlsCertificatePath, options.tlsKeyPath, error);
        if (!given)
            return std::nullopt;
        return TlsSetup{*given, {}};
    }
    const QDir folder(options.dataFolder.isEmpty() ? QDir::currentPath() : options.dataFolder);
    // mkpath(".") creates the folder itself and succeeds if it exists; openssl needs it as its
    // working directory.
    if (!folder.mkpath(QStringLiteral(".")) || !generateMissing(folder, error))
        return std::nullopt;
    std::optional<QSslConfiguration> generated =
        configuration(folder.filePath(certificateFile), folder.filePath(keyFile), error);
    if (!generated)
        return std::nullopt;
    return TlsSetup{*generated, folder.absoluteFilePath(caCertificateFile)};
}

} // namespace kavenori::backoffice
