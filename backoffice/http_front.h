#pragma once

// The HTTP side: routes under /api/v1 on a QHttpServer, JSON answers, the body size
// limit, and the test hooks' failures, delays and dropped connections. A handler
// that throws is answered 500 without details.

#include "backoffice/api_answer.h"

#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QSslConfiguration>

#include <functional>
#include <optional>

namespace kavenori::backoffice {

class TestHooks;

class HttpFront {
public:
    using Handler = std::function<ApiAnswer(const ApiRequest&)>;
    using Method = QHttpServerRequest::Method;

    enum class Kind {
        Api,                // subject to the test hooks
        DroppableAfterWork, // also: a due drop closes the connection after a 200 is ready
        TestHook,           // never failed nor delayed, so tests can always reach it
    };

    HttpFront(TestHooks& hooks, qint64 maxBodyBytes);

    // `path` is under /api/v1, as in "/auth/login".
    void add(Method method, const QString& path, Kind kind, Handler handler);
    // Plain HTTP without a TLS configuration.
    bool listen(const QHostAddress& address, quint16 port,
                const std::optional<QSslConfiguration>& tls, QString* error);
    quint16 port() const { return _port; }

private:
    struct Route {
        Method method;
        Handler handler;
    };
    struct PathRoutes {
        Kind kind = Kind::Api;
        QList<Route> routes;
    };

    void serve(const QString& path, const QHttpServerRequest& request,
               QHttpServerResponder&& responder);
    void serveMissing(QHttpServerResponder&& responder);
    ApiAnswer run(const PathRoutes& routes, const QHttpServerRequest& request) const;
    void send(QHttpServerResponder&& responder, const ApiAnswer& answer, int delayMs);

    QHttpServer _http;
    TestHooks& _hooks;
    qint64 _maxBodyBytes;
    QHash<QString, PathRoutes> _paths;
    quint16 _port = 0;
};

} // namespace kavenori::backoffice
