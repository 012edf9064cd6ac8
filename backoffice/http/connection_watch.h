#pragma once

// Listening sockets that watch each connection ahead of QHttpServer, which reads a
// whole request into memory before any route sees it and has no time limits:
//  - a request whose declared body is over the limit is answered 413 at once; the body
//    is then read and thrown away (up to a bound) before the connection closes, so the
//    client, still sending, reads the answer instead of a reset connection;
//  - a body without Content-Length (chunked) is answered 411, oversized headers 431;
//  - a request not whole within the time limit is answered 408 and its connection
//    closed, and so is an idle connection after its own limit;
//  - the bodies over 64 KiB being received or worked on weigh, as announced, at most
//    maxBodyBytesInFlight together: past that a request is answered 503 at once, so a
//    crowd of slow senders of large bodies cannot exhaust memory (smaller bodies, such
//    as sign-ins, are never refused for it).
// Over TLS, handshakes are bounded as TlsServer tells.

#include <QByteArray>
#include <QHash>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace kavenori::backoffice {

struct ConnectionLimits {
    qint64 maxBodyBytes = 0;
    QHash<QByteArray, qint64> bodyLimits; // paths that take another limit than maxBodyBytes
    int requestTimeoutMs = 0;
    int idleTimeoutMs = 0;
    qint64 maxBodyBytesInFlight = 0;
    qint64 maxUploadWaitMs = 0; // the front's: see ServerOptions
};

// Told of each request the watch answered itself, for the access log.
using RefusalReport = std::function<void(const QString& client, const QByteArray& method,
                                         const QByteArray& path, int status)>;

// Plain TCP without a TLS configuration. Not listening yet.
QTcpServer* newWatchedServer(const ConnectionLimits& limits, RefusalReport report,
                             const std::optional<QSslConfiguration>& tls);

// An answer went out on the socket: once none is owed, the idle clock starts again.
void connectionAnswered(QTcpSocket* socket);

} // namespace kavenori::backoffice
