#pragma once

#include <QHostAddress>
#include <QString>

namespace kavenori::backoffice {

struct ServerOptions {
    QString databasePath; // SQLite file; ":memory:" for a database that lives with the server
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;       // 0 picks a free port
    bool plainHttp = false; // only for tests (flag --insecure-http)
    // When both are empty and plainHttp is off, a local CA and a localhost certificate are
    // generated in dataFolder on first start and reused afterwards.
    QString tlsCertificatePath, tlsKeyPath;
    QString dataFolder;
    bool testHooks = false; // flag --test-hooks
    int accessTokenSeconds = 900;
    int refreshTokenSeconds = 30 * 24 * 3600;
    int passwordIterations = 120000;
    qint64 maxBodyBytes = 8 * 1024 * 1024; // larger request bodies are answered 413

    // For a back office inside a test, a benchmark or a tool: plain HTTP on
    // 127.0.0.1, a free port, cheap password hashing.
    static ServerOptions inProcess(const QString& databasePath) {
        ServerOptions options;
        options.databasePath = databasePath;
        options.plainHttp = true;
        options.passwordIterations = 1000;
        return options;
    }
};

} // namespace kavenori::backoffice
