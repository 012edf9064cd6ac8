#pragma once

#include <QHostAddress>
#include <QString>

#include <functional>

namespace kavenori::backoffice {

struct BackOffice;
class HttpFront;

struct ServerOptions {
    // A SQLite file, ":memory:" for a database that lives with the server, or a
    // PostgreSQL URI (see database_location.h).
    QString databasePath;
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;       // 0 picks a free port
    bool plainHttp = false; // only for tests (flag --insecure-http)
    // When both are empty and plainHttp is off, a local CA and a localhost certificate are
    // generated in dataFolder on first start and reused afterwards.
    QString tlsCertificatePath, tlsKeyPath;
    QString dataFolder;
    // Routes added beside the API's, such as the test hooks of the test builds.
    std::function<void(HttpFront& front, BackOffice& office)> extraRoutes;
    int accessTokenSeconds = 900;
    int refreshTokenSeconds = 30 * 24 * 3600;
    // A refresh token presented again this soon after its exchange (a register whose
    // renewal answer was lost) gets a new pair; later, it ends its whole session.
    int refreshReuseGraceSeconds = 60;
    int passwordIterations = 120000;

    // The work one request may ask for.
    qint64 maxBodyBytes = 8 * 1024 * 1024;    // larger request bodies are answered 413
    int maxOperationsPerRequest = 1000;       // more operations in one upload are answered 413
    qint64 maxImportBytes = 48 * 1024 * 1024; // a catalogue file sent to the admin
    // The bodies over 64 KiB received or worked on at once, together, as announced; past
    // that a request is answered 503 at once.
    qint64 maxBodyBytesInFlight = 32 * 1024 * 1024;
    // A client has this long from the first byte of a request to its last (else 408), and
    // an idle connection is closed after idleTimeoutMs.
    int requestTimeoutMs = 60 * 1000;
    int idleTimeoutMs = 120 * 1000;
    // An upload that waited this long for a worker is answered 503 with Retry-After instead
    // of being applied: its register has waited long enough and sends it again.
    qint64 maxUploadWaitMs = 10 * 1000;

    // The admin's sessions end after this long without a request, and this long in all.
    int adminIdleSeconds = 30 * 60;
    int adminLifetimeSeconds = 12 * 3600;

    // Refused sign-ins: an account may fail this many times in a row, a client address
    // this many times, before each further failure makes it wait (1 s, then twice as long
    // each time, up to signInLockSeconds). Failures are forgotten after an hour without one.
    int accountFailuresAllowed = 5;
    int addressFailuresAllowed = 20;
    int signInLockSeconds = 15 * 60;

    // Receives the access log and the security events, one line at a time, from any
    // thread; nothing is logged when empty. Lines never carry a token or a password.
    std::function<void(const QString& line)> log;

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
