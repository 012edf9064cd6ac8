/*
 * Routes requests by path and answers them in JSON. The route's lambda calls serve, which asks the
 * hooks for a simulated failure, lets run pick the handler by method, and passes the answer to
 * send, to be written at once or after a delay. Paths without a route go to serveMissing. The
 * lambdas capture this, so the object must stay in place while requests can arrive.
 */
#include "backoffice/http_front.h"

#include "backoffice/request_size_watch.h"
#include "backoffice/test_hooks.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace kavenori::backoffice {

namespace {

const QString apiRoot = QStringLiteral("/api/v1");

// Header names are compared without regard to case, as HTTP requires. A missing header and an
// empty one both give an empty value.
QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void write(QHttpServerResponder& responder, const ApiAnswer& answer) {
    responder.write(QJsonDocument(answer.body).toJson(QJsonDocument::Compact),
                    {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}},
                    static_cast<QHttpServerResponder::StatusCode>(answer.status));
}

ApiAnswer simulatedFailure(int status) {
    return ApiAnswer::refusal(status, QStringLiteral("Panne simulée (%1).").arg(status));
}

} // namespace

HttpFront::HttpFront(TestHooks& hooks, qint64 maxBodyBytes)
    : _hooks(hooks), _maxBodyBytes(maxBodyBytes) {
    _http.setMissingHandler([this](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        serveMissing(std::move(responder));
    });
}

void HttpFront::add(Method method, const QString& path, Kind kind, Handler handler) {
    // QHttpServer gets one route per path, without a method, so that run sees unsupported methods
    // too and can answer 405. Adding GET and then POST for one path makes one route and two
    // entries. The kind belongs to the path: the last add sets it for both.
    const bool newPath = !_paths.contains(path);
    PathRoutes& routes = _paths[path];
    routes.kind = kind;
    routes.routes.append({method, std::move(handler)});
    if (newPath)
        _http.route(apiRoot + path, [this, path](const QHttpServerRequest& request,
                                                 QHttpServerResponder&& responder) {
            serve(path, request, std::move(responder));
        });
}

bool HttpFront::listen(const QHostAddress& address, quint16 port,
                       const std::optional<QSslConfiguration>& tls, QString* error) {
    QTcpServer* server = newWatchedServer(_maxBodyBytes, tls);
    if (!server->listen(address, port)) {
        *error = server->errorString();
        delete server;
        return false;
    }
    // Bound only once it listens, as QHttpServer expects. The port is then read back from the
    // server, because a requested port 0 lets the system choose one.
    _http.bind(server);
    _port = server->serverPort();
    return true;
}

void HttpFront::serve(const QString& path, const QHttpServerRequest& request,
                      QHttpServerResponder&& responder) {
    const PathRoutes& routes = _paths[path];
    const bool hooked = routes.kind != Kind::TestHook;
    // Taken before the handler runs, so a simulated failure leaves no effects behind, unlike the
    // drop below.
    if (hooked)
        if (const std::optional<int> failure = _hooks.takeFailure())
            return send(std::move(responder), simulatedFailure(*failure), _hooks.delayMs());
    const ApiAnswer answer = run(routes, request);
    // The handler has finished its work here, so the client loses the answer but not the effects.
    // takeDrop stands last in the condition and is not called for another kind of path or an
    // answer other than 200.
    if (routes.kind == Kind::DroppableAfterWork && answer.status == 200 && _hooks.takeDrop()) {
        responder.socket()->abort();
        return;
    }
    send(std::move(responder), answer, hooked ? _hooks.delayMs() : 0);
}

// An unknown path has no kind and is treated like an Api one, with failures and delays.
void HttpFront::serveMissing(QHttpServerResponder&& responder) {
    if (const std::optional<int> failure = _hooks.takeFailure())
        return send(std::move(responder), simulatedFailure(*failure), _hooks.delayMs());
    send(std::move(responder), ApiAnswer::refusal(404, QStringLiteral("Ressource introuvable.")),
         _hooks.delayMs());
}

ApiAnswer HttpFront::run(const PathRoutes& routes, const QHttpServerRequest& request) const {
    // Checked before the method, so an oversized body gets 413 even where the method would get
    // 405. A body of exactly the limit passes.
    if (request.body().size() > _maxBodyBytes)
        return ApiAnswer::refusal(413,
                                  QStringLiteral("Le corps de la requête est trop volumineux."));
    for (const Route& route : routes.routes) {
        if (route.method != request.method())
            continue;
        try {
            return route.handler(
                ApiRequest{request.query(), request.body(),
                           headerValue(request, QByteArrayLiteral("authorization"))});
        } catch (const std::exception& failure) {
            qWarning("%s failed: %s", qPrintable(request.url().path()), failure.what());
            return ApiAnswer::refusal(500, QStringLiteral("Erreur interne du serveur."));
        }
    }
    return ApiAnswer::refusal(405,
                              QStringLiteral("Méthode non prise en charge pour cette adresse."));
}

void HttpFront::send(QHttpServerResponder&& responder, const ApiAnswer& answer, int delayMs) {
    if (delayMs <= 0)
        return write(responder, answer);
    // The socket may close or go away while the answer waits.
    auto pending = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = pending->socket();
    // The shared pointer lets the copyable lambda hold the move-only responder. With _http as
    // context, waiting answers are discarded when the server is destroyed.
    QTimer::singleShot(delayMs, &_http, [pending, socket, answer] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            write(*pending, answer);
    });
}

} // namespace kavenori::backoffice
