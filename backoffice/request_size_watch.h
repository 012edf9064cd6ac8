#pragma once

// Listening sockets that watch what each connection sends. QHttpServer holds a whole
// request in memory before it is handled, so a client sending far more than a
// request may carry is answered 413 and cut off as soon as it goes past the limit;
// a body just past it still reaches the routes, which answer the same 413.

#include <QSslConfiguration>

#include <optional>

class QTcpServer;

namespace kavenori::backoffice {

// Plain TCP without a TLS configuration. Not listening yet.
QTcpServer* newWatchedServer(qint64 maxBodyBytes, const std::optional<QSslConfiguration>& tls);

} // namespace kavenori::backoffice
