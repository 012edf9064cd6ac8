#pragma once

// The HTTP side: routes on a QHttpServer (the API under /api/v1, the admin's pages under
// /admin/), their answers, the access log, and the test hooks' failures, delays and
// dropped connections.
//
// No request holds up another: the event thread only reads requests and writes answers.
// Each route's work runs on a worker of its lane (every worker with its own database
// connection) and its answer is encoded there too, or, for an answer too large to build
// whole, produced there piece by piece while the event thread sends the pieces ready
// (chunked transfer; see BodyPipe and ChunkedSender):
//  - sign-in, whose password check costs a few hundred milliseconds on purpose;
//  - uploads of operations, whose batches are long writes;
//  - everything else.
// A lane whose queue is full answers 503 at once, and so does the uploads' lane for an
// upload that waited past its bound. A route may first screen each request
// on the lane of other requests: a cheap look that answers at once what it can, and puts
// the requests of known clients ahead of its lane, on a worker of their own. A handler that throws
// is answered 500 without details (or, once a streamed body has begun, its connection is cut). Work
// still queued when the server stops is dropped.

#include "backoffice/http/api_answer.h"
#include "backoffice/http/body_pipe.h"
#include "backoffice/http/connection_watch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kavenori::backoffice {

// A path of the registers' API: "/api/v1" followed by `route`.
QString apiPath(const QString& route);

class ServerLog;
class TestHooks;

// What a route's screening decided: an answer now, or the work queued (on the worker of
// known clients when `ahead`).
struct Screening {
    std::optional<ApiAnswer> answer;
    bool ahead = false;
};

class HttpFront {
public:
    using Handler = std::function<RouteAnswer(const ApiRequest&)>;
    using Screen = std::function<Screening(const ApiRequest&)>;
    using Method = QHttpServerRequest::Method;

    enum class Kind {
        Api,                // subject to the test hooks
        DroppableAfterWork, // also: a due drop closes the connection after a 200 is ready
        TestHook,           // never failed nor delayed, so tests can always reach it
    };
    enum class Lane { Requests, SignIn, Uploads };

    // Uploads wait their turn, up to this many, rather than being refused: a chain's
    // registers all come back at once after a network cut. Beyond it they are answered
    // 503 with Retry-After, and so is an upload that waited longer than the limits'
    // maxUploadWaitMs by the time a worker takes it (its register tries again; nothing
    // of it was applied).
    static constexpr int maxWaitingUploads = 512;

    HttpFront(TestHooks& hooks, const ServerLog& log, const ConnectionLimits& limits);
    ~HttpFront();

    // `path` is the whole path, as in apiPath("/auth/login"). Test hooks run on the event
    // thread.
    void add(Method method, const QString& path, Kind kind, Lane lane, Handler handler,
             Screen screen = {});
    // Requests to `path` may carry a body of up to `maxBytes` instead of the usual limit.
    // Before listen().
    void allowLargerBody(const QString& path, qint64 maxBytes);
    // Plain HTTP without a TLS configuration.
    bool listen(const QHostAddress& address, quint16 port,
                const std::optional<QSslConfiguration>& tls, QString* error);
    quint16 port() const { return _port; }

    // An answer encoded for the wire.
    struct Reply {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        HeaderList headers;
    };

private:
    struct Route {
        Method method;
        Lane lane;
        Handler handler;
        Screen screen;
    };
    struct PathRoutes {
        Kind kind = Kind::Api;
        QList<Route> routes;
    };
    struct Worker {
        QThreadPool pool;
        std::atomic<int> taken{0}; // queued or running
        int capacity = 0;
        qint64 maxWaitMs = 0; // a request that waited longer is answered 503; 0: no bound
        bool take();
    };
    // What the access log says of a request once it is answered.
    struct Exchange {
        QString client;
        QByteArray method;
        QString path;
        QElapsedTimer clock;
    };
    // The socket is watched from the moment the request is read: QHttpServer deletes it
    // when the client goes away, and the responder's own pointer would then dangle.
    struct Pending {
        explicit Pending(QHttpServerResponder&& from)
            : responder(std::move(from)), socket(responder.socket()) {}
        QHttpServerResponder responder;
        QPointer<QTcpSocket> socket;
    };
    using Responder = std::shared_ptr<Pending>;

    void serve(const QString& path, const QHttpServerRequest& request,
               QHttpServerResponder&& responder);
    void screen(const Route& route, Kind kind, const ApiRequest& request, Responder responder,
                const Exchange& exchange);
    void dispatch(const Route& route, Kind kind, const ApiRequest& request, Responder responder,
                  const Exchange& exchange, bool ahead);
    void finish(const Responder& responder, const Reply& reply, Kind kind,
                const Exchange& exchange);
    void send(const Responder& responder, const Reply& reply, int delayMs,
              const Exchange& exchange);
    // The pipe a route's worker may stream its body into; the first piece starts the answer.
    std::shared_ptr<BodyPipe> newPipe(const Responder& responder, const Exchange& exchange);
    void startStream(const std::shared_ptr<BodyPipe>& pipe, const Responder& responder,
                     const Exchange& exchange);
    void logAnswer(const Exchange& exchange, int status) const;

    TestHooks& _hooks;
    const ServerLog& _log;
    ConnectionLimits _limits;
    QHash<QString, PathRoutes> _paths;
    quint16 _port = 0;
    QHttpServer _http;
    // Every pipe a worker may still write to, so that none waits on once the server stops.
    QList<std::weak_ptr<BodyPipe>> _pipes;
    // Declared last, so destroyed first: no work outlives the server it answers for.
    // One per lane, then the worker of the requests a screening put ahead.
    std::array<Worker, 4> _workers;
    static constexpr size_t aheadWorker = 3;
};

} // namespace kavenori::backoffice
