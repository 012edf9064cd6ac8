/*
 * Carries a request from the event thread to a worker pool and back. `serve` picks the route and
 * copies what the worker needs into an ApiRequest, then goes to `dispatch`, directly or after
 * `screen`. On the worker, `runRoute` gives either an encoded Reply, which comes back through
 * `finish` and `send`, or nothing because the body went into a BodyPipe, whose opening leads to
 * `startStream`. The responder is written only on the event thread, while `taken` is atomic
 * because both sides change it. The reply language belongs to a thread, so code that words
 * messages after a change of thread opens its own ReplyLanguageScope.
 */
#include "backoffice/http/http_front.h"

#include "backoffice/http/chunked_sender.h"
#include "backoffice/http/reply_language.h"
#include "backoffice/http/test_hooks.h"
#include "backoffice/server_log.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <stdexcept>
#include <variant>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kavenori::backoffice {

namespace {

// What a streamed body may hold in the server beside what the socket is sending.
constexpr qsizetype maxWaitingBodyBytes = 1024 * 1024;

const QByteArray noStore = QByteArrayLiteral("no-store");

HttpFront::Reply encoded(const ApiAnswer& answer) {
    HeaderList headers{{"Cache-Control", noStore}};
    // Zero means that no retry time is given, so the header is left out. `busy` sets 1, which goes
    // out as "Retry-After: 1".
    if (answer.retryAfterSeconds > 0)
        headers.append({"Retry-After", QByteArray::number(answer.retryAfterSeconds)});
    return {answer.status, QByteArrayLiteral("application/json"),
            QJsonDocument(answer.body).toJson(QJsonDocument::Compact), headers};
}

// HTTP header names ignore case, so a route that set "cache-control" itself is found too and does
// not get a second, conflicting header.
bool hasHeader(const HeaderList& headers, const QByteArray& name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Dynamic answers are never kept by the client or a proxy unless they say so.
HeaderList withCacheControl(HeaderList headers) {
    if (!hasHeader(headers, "Cache-Control"))
        headers.append({"Cache-Control", noStore});
    return headers;
}

HttpFront::Reply encoded(const WebAnswer& answer) {
    return {answer.status, answer.contentType, answer.body, withCacheControl(answer.headers)};
}

HttpFront::Reply refusal(int status, const QString& message) {
    return encoded(ApiAnswer::refusal(status, message));
}

// Worded in the calling thread's current language, so a ReplyLanguageScope must already be open.
// The one-second retry time becomes a header only in `encoded`.
ApiAnswer busy() {
    ApiAnswer answer =
        ApiAnswer::refusal(503, say(u"Le serveur est occupé : réessayez dans un instant.",
                                    u"الخادم مشغول: أعد المحاولة بعد لحظة.",
                                    u"The server is busy: try again in a moment."));
    answer.retryAfterSeconds = 1;
    return answer;
}

// The %1 is filled in after `say` has chosen the wording, so the three texts must each keep it: a
// status of 503 gives "Panne simulée (503)." in French.
HttpFront::Reply simulatedFailure(int status) {
    return refusal(
        status,
        say(u"Panne simulée (%1).", u"عطل مُحاكى (%1).", u"Simulated failure (%1).").arg(status));
}

// Status line first, then headers: the responder sends them in the order of the calls. The head is
// left open, so that the caller can add the header that tells how the body is delimited.
void writeHead(QHttpServerResponder& responder, int status, const QByteArray& contentType,
               const HeaderList& headers) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    if (!contentType.isEmpty())
        responder.writeHeader("Content-Type", contentType);
    for (const auto& [name, value] : headers)
        responder.writeHeader(name, value);
}

void write(QHttpServerResponder& responder, const HttpFront::Reply& reply) {
    writeHead(responder, reply.status, reply.contentType, reply.headers);
    // The length counts bytes, not characters: an "é" in the UTF-8 JSON counts for 2. It has to go
    // out before writeBody, which ends the head.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

// The status is fixed at 200 here, before the whole body exists. A failure later in the body can
// therefore no longer be told through the status. Its total size is unknown too, hence chunks
// instead of a Content-Length.
void writeStreamHead(QHttpServerResponder& responder, const BodyPipe& pipe) {
    writeHead(responder, 200, pipe.contentType(), pipe.headers());
    responder.writeHeader("Transfer-Encoding", "chunked");
    // The blank line that ends the head goes straight to the socket, as the chunks do.
    responder.socket()->write("\r\n");
}

// The registers' API words its messages in the language they ask for; the admin's pages
// choose their own.
ReplyLanguage replyLanguageFor(const QString& path, const QByteArray& acceptLanguage) {
    return path.startsWith(QStringLiteral("/api/")) ? replyLanguageOf(acceptLanguage)
                                                    : ReplyLanguage::French;
}

ReplyLanguage replyLanguageFor(const ApiRequest& request) {
    return replyLanguageFor(request.path, request.header("Accept-Language"));
}

// Runs a route on its worker: the encoded answer, or none once its body went into `pipe`.
// Whether a request waited in its lane's queue past the lane's bound (none when 0).
bool waitedTooLong(qint64 maxWaitMs, const QElapsedTimer& received) {
    // `received` starts in `serve`, so the time spent in a screening counts towards the bound as
    // well. A clock that was never started cannot exceed it.
    return maxWaitMs > 0 && received.isValid() && received.elapsed() > maxWaitMs;
}

// Called on a worker before `runRoute` has opened its language scope, so it opens one for the
// request itself.
HttpFront::Reply busyFor(const ApiRequest& request) {
    const ReplyLanguageScope language(replyLanguageFor(request));
    return encoded(busy());
}

// Exceptions derived from std::exception end here and become an answer, so that the continuation
// in `dispatch` receives a plain optional. The ApiRequest is a copy that outlives the
// QHttpServerRequest, which is why the language is read from it again.
std::optional<HttpFront::Reply> runRoute(const HttpFront::Handler& handler,
                                         const ApiRequest& request, BodyPipe& pipe,
                                         const ServerLog& log, const QString& path) {
    const ReplyLanguageScope language(replyLanguageFor(request));
    try {
        const RouteAnswer answer = handler(request);
        if (const auto* api = std::get_if<ApiAnswer>(&answer))
            return encoded(*api);
        if (const auto* web = std::get_if<WebAnswer>(&answer))
            return encoded(*web);
        const StreamedAnswer& streamed = std::get<StreamedAnswer>(answer);
        // The head must be set before the first write, because the event thread may send it as
        // soon as the pipe opens.
        pipe.setHead(streamed.contentType, withCacheControl(streamed.headers));
        streamed.write(pipe);
        // Without a first piece nothing has started the answer, and the client would wait for a
        // head that never comes. Throwing while the pipe is unopened takes the path below to an
        // ordinary 500.
        if (!pipe.opened())
            throw std::logic_error("the streamed body was left empty");
        pipe.close(true);
        return std::nullopt;
    } catch (const std::exception& failure) {
        log.write(QStringLiteral("%1 failed: %2").arg(path, QString::fromUtf8(failure.what())));
        // An opened pipe has already set off a 200 head, so a 500 can no longer replace it. The
        // body is closed as incomplete, and the empty result keeps `dispatch` from writing a
        // second answer.
        if (pipe.opened()) {
            pipe.close(false);
            return std::nullopt;
        }
        return refusal(500, say(u"Erreur interne du serveur.", u"خطأ داخلي في الخادم.",
                                u"Internal server error."));
    }
}

// Used for the access log alone; routes are matched on the enum value, so the "OTHER" shared by
// the remaining methods does not affect which route is served.
QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    default:
        return QStringLiteral("OTHER");
    }
}

} // namespace

// The route brings its own leading slash: "/auth/login" gives "/api/v1/auth/login".
QString apiPath(const QString& route) {
    return QStringLiteral("/api/v1") + route;
}

HttpFront::HttpFront(TestHooks& hooks, const ServerLog& log, const ConnectionLimits& limits)
    : _hooks(hooks), _log(log), _limits(limits) {
#ifdef __GLIBC__
    // Request bodies and answers of 256 KiB or more get memory of their own from the
    // system, given back as soon as they are freed. Left to itself, the allocator raises
    // that threshold after the first such buffer and keeps the memory for reuse.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // At least 2, even where idealThreadCount gives 1. With 8 cores the pools below get 8, 4, 8
    // and 1 threads; with a single core they get 4, 1, 8 and 1.
    const int cores = std::max(2, QThread::idealThreadCount());
    // Password checks use the processor flat out: they get half of it at most. Uploads
    // write, one transaction at a time, and their workers mostly wait to be applied
    // together (UploadQueue): enough of them that several batches share a commit.
    // The clients a screening puts ahead have a worker of their own.
    const std::array<int, 4> threads{std::max(4, cores), std::max(1, cores / 2), 8, 1};
    // These arrays follow the order of Lane, with `aheadWorker` (3) last; a new lane must be
    // inserted in all of them. A capacity counts running work too: with 8 threads busy, the 256
    // places of Requests leave 248 waiting.
    const std::array<int, 4> queues{256, 64, maxWaitingUploads, 64};
    // Only uploads are bounded in time. An upload put ahead by its screening runs on the fourth
    // worker, so the bound does not apply to it.
    const std::array<qint64, 4> waits{0, 0, limits.maxUploadWaitMs, 0};
    for (size_t lane = 0; lane < _workers.size(); ++lane) {
        _workers[lane].pool.setMaxThreadCount(threads[lane]);
        // Threads and their database connections live as long as the server.
        _workers[lane].pool.setExpiryTimeout(-1);
        _workers[lane].capacity = queues[lane];
        _workers[lane].maxWaitMs = waits[lane];
    }
    // Unknown paths pass through the test hooks as well, so a request to one uses up a due
    // failure. The clock of this Exchange is not started, and the log therefore shows 0 ms.
    _http.setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            const Exchange exchange{request.remoteAddress().toString(),
                                    methodName(request.method()).toLatin1(),
                                    request.url().path(),
                                    {}};
            // The responder can only be moved, while the lambdas that carry it to timers and
            // continuations must be copyable. Sharing one Pending solves this and keeps the
            // responder alive until the last of them is gone.
            auto pending = std::make_shared<Pending>(std::move(responder));
            const ReplyLanguageScope language(
                replyLanguageFor(exchange.path, request.value("Accept-Language")));
            const std::optional<int> failure = _hooks.takeFailure();
            send(pending,
                 failure ? simulatedFailure(*failure)
                         : refusal(404, say(u"Ressource introuvable.", u"المورد غير موجود.",
                                            u"Resource not found.")),
                 _hooks.delayMs(), exchange);
        });
}

// Pipes are abandoned first: a worker held up in a streamed write would otherwise never finish,
// and waitForDone would block. The pools are then all cleared before any is waited for, so that
// none starts queued work during the wait for another.
HttpFront::~HttpFront() {
    for (const std::weak_ptr<BodyPipe>& pipe : std::as_const(_pipes))
        if (const std::shared_ptr<BodyPipe> open = pipe.lock())
            open->abandon();
    for (Worker& worker : _workers)
        worker.pool.clear();
    for (Worker& worker : _workers)
        worker.pool.waitForDone();
}

// A path is registered with QHttpServer once, without a method, and `serve` tells the methods
// apart. GET and POST on one path make one registration and two Route entries. `kind` belongs to
// the path, so the last call decides it for all its methods; if a method is added twice, the first
// entry is the one served.
void HttpFront::add(Method method, const QString& path, Kind kind, Lane lane, Handler handler,
                    Screen screen) {
    const bool newPath = !_paths.contains(path);
    PathRoutes& routes = _paths[path];
    routes.kind = kind;
    routes.routes.append({method, lane, std::move(handler), std::move(screen)});
    if (newPath)
        _http.route(path, [this, path](const QHttpServerRequest& request,
                                       QHttpServerResponder&& responder) {
            serve(path, request, std::move(responder));
        });
}

void HttpFront::allowLargerBody(const QString& path, qint64 maxBytes) {
    // Only changes this object's copy of the limits, which `listen` hands to the server it
    // creates.
    _limits.bodyLimits.insert(path.toUtf8(), maxBytes);
}

bool HttpFront::listen(const QHostAddress& address, quint16 port,
                       const std::optional<QSslConfiguration>& tls, QString* error) {
    QTcpServer* server = newWatchedServer(
        _limits,
        [this](const QString& client, const QByteArray& method, const QByteArray& path,
               int status) {
            // For answers reported by the watched server rather than written through `send`. No
            // clock was started for them, so they are logged with 0 ms.
            logAnswer({client, method, QString::fromUtf8(path), {}}, status);
        },
        tls);
    if (!server->listen(address, port)) {
        *error = server->errorString();
        // The server belongs to `_http` only once bind has taken it over, so a failed listen has
        // to delete it here.
        delete server;
        return false;
    }
    _http.bind(server);
    // Read back rather than copied from `port`: when 0 is asked for, the system chooses a free
    // port and this is the one clients must use.
    _port = server->serverPort();
    return true;
}

void HttpFront::serve(const QString& path, const QHttpServerRequest& request,
                      QHttpServerResponder&& responder) {
    Exchange exchange{request.remoteAddress().toString(),
                      methodName(request.method()).toLatin1(),
                      request.url().path(),
                      {}};
    // Started before anything else is done with the request, so that the logged time and the
    // uploads' bound include the wait in the queue.
    exchange.clock.start();
    auto pending = std::make_shared<Pending>(std::move(responder));
    const ReplyLanguageScope language(
        replyLanguageFor(exchange.path, request.value("Accept-Language")));
    const PathRoutes& routes = _paths[path];
    // Test hook paths take neither failures nor delays. Otherwise a pending failure could hit the
    // very request meant to clear it.
    const bool hooked = routes.kind != Kind::TestHook;
    if (hooked)
        if (const std::optional<int> failure = _hooks.takeFailure())
            return send(pending, simulatedFailure(*failure), _hooks.delayMs(), exchange);
    // The failure check above comes before this lookup, so a due failure also answers, and is used
    // up by, a method the path does not support.
    const auto route =
        std::find_if(routes.routes.begin(), routes.routes.end(),
                     [&](const Route& candidate) { return candidate.method == request.method(); });
    if (route == routes.routes.end())
        return send(pending,
                    refusal(405, say(u"Méthode non prise en charge pour cette adresse.",
                                     u"الطريقة غير مدعومة لهذا العنوان.",
                                     u"Method not supported for this address.")),
                    hooked ? _hooks.delayMs() : 0, exchange);
    // The QHttpServerRequest is valid only during this call, while the work runs later on another
    // thread: everything the handler may need is copied now.
    const ApiRequest apiRequest{exchange.path, request.query(), request.body(), request.headers(),
                                exchange.client};
    // Runs in place on the event thread, outside the try block of `runRoute`. Such a handler must
    // be quick, must not throw and must return an ApiAnswer, since std::get throws on another
    // kind.
    if (routes.kind == Kind::TestHook)
        return send(pending, encoded(std::get<ApiAnswer>(route->handler(apiRequest))), 0, exchange);
    if (route->screen)
        return screen(*route, routes.kind, apiRequest, pending, exchange);
    dispatch(*route, routes.kind, apiRequest, pending, exchange, false);
}

// Takes a place in the worker's queue; false when the queue is full.
bool HttpFront::Worker::take() {
    // fetch_add gives the count before the addition. With a capacity of 64, the 64th taker reads
    // 63 and enters; the next reads 64, gives its place back and is refused. Counting first keeps
    // two simultaneous takers from sharing the last place.
    if (taken.fetch_add(1) < capacity)
        return true;
    --taken;
    return false;
}

void HttpFront::screen(const Route& route, Kind kind, const ApiRequest& request,
                       Responder responder, const Exchange& exchange) {
    // Screenings take places of the Requests lane, whatever lane the route itself uses, so a flood
    // of ordinary requests can also refuse an upload at this point.
    Worker& screens = _workers[size_t(Lane::Requests)];
    if (!screens.take())
        return send(responder, encoded(busy()), 0, exchange);
    QtConcurrent::run(
        &screens.pool,
        [screen = route.screen, request, &screens, &log = _log,
         path = exchange.path]() -> Screening {
            const ReplyLanguageScope language(replyLanguageFor(request));
            Screening screening;
            try {
                screening = screen(request);
            } catch (const std::exception& failure) {
                log.write(
                    QStringLiteral("%1 failed: %2").arg(path, QString::fromUtf8(failure.what())));
                // A screening that throws answers 500 and ends the request: with `answer` set, the
                // continuation does not go on to `dispatch`.
                screening.answer = ApiAnswer::refusal(500, say(u"Erreur interne du serveur.",
                                                               u"خطأ داخلي في الخادم.",
                                                               u"Internal server error."));
            }
            // The place is returned before the continuation asks for one in `dispatch`, so a route
            // of the Requests lane does not hold two places at once.
            --screens.taken;
            return screening;
        })
        .then(&_http,
              [this, route, kind, request, responder, exchange](const Screening& screening) {
                  // The scope opened on the worker does not reach this thread, and `dispatch` may
                  // have to word a busy answer.
                  const ReplyLanguageScope language(replyLanguageFor(request));
                  if (screening.answer)
                      return finish(responder, encoded(*screening.answer), kind, exchange);
                  dispatch(route, kind, request, responder, exchange, screening.ahead);
              });
}

void HttpFront::dispatch(const Route& route, Kind kind, const ApiRequest& request,
                         Responder responder, const Exchange& exchange, bool ahead) {
    Worker& worker = _workers[ahead ? aheadWorker : size_t(route.lane)];
    if (!worker.take())
        return send(responder, encoded(busy()), 0, exchange);
    const ServerLog& log = _log;
    // Copied because `route` may be the continuation's own copy, which is gone once this call
    // returns. The worker and the log are taken by reference, as they outlive the task.
    const Handler handler = route.handler;
    const std::shared_ptr<BodyPipe> pipe = newPipe(responder, exchange);
    QtConcurrent::run(&worker.pool, [handler, request, pipe, &worker, &log, path = exchange.path,
                                     received = exchange.clock] {
        // The wait is checked before the handler is called, so a request refused here has had no
        // effect and can be sent again.
        std::optional<Reply> reply = waitedTooLong(worker.maxWaitMs, received)
                                         ? std::optional(busyFor(request))
                                         : runRoute(handler, request, *pipe, log, path);
        // For a streamed answer this comes after the whole body has been produced, so a slow
        // stream keeps its place and thread until then.
        --worker.taken;
        return reply;
    }).then(&_http, [this, responder, kind, exchange](const std::optional<Reply>& reply) {
        // An empty result means that the body went through the pipe; `startStream` then sees to
        // the answer and its log line.
        if (reply)
            finish(responder, *reply, kind, exchange);
    });
}

std::shared_ptr<BodyPipe> HttpFront::newPipe(const Responder& responder, const Exchange& exchange) {
    // Entries of finished requests are dropped at each new one, which keeps the list from growing
    // with the server's lifetime. The pointers are weak so that the list does not keep a pipe and
    // its buffer alive.
    _pipes.removeIf([](const std::weak_ptr<BodyPipe>& pipe) { return pipe.expired(); });
    auto pipe = std::make_shared<BodyPipe>(
        maxWaitingBodyBytes, [this, responder, exchange](std::shared_ptr<BodyPipe> opened) {
            // The pipe opens on the worker that fills it, but the socket belongs to the event
            // thread, so the start is queued there.
            QMetaObject::invokeMethod(
                &_http,
                [this, opened, responder, exchange] { startStream(opened, responder, exchange); },
                Qt::QueuedConnection);
        });
    _pipes.append(pipe);
    return pipe;
}

void HttpFront::startStream(const std::shared_ptr<BodyPipe>& pipe, const Responder& responder,
                            const Exchange& exchange) {
    const auto begin = [this, pipe, responder, exchange] {
        QTcpSocket* socket = responder->socket;
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            // Nobody will read this body any more; abandoning the pipe lets a worker that is still
            // producing it stop waiting for room.
            pipe->abandon();
            logAnswer(exchange, 0);
            return;
        }
        writeStreamHead(responder->responder, *pipe);
        new ChunkedSender(socket, pipe, _limits.idleTimeoutMs,
                          [this, responder, exchange](int status) {
                              if (status == 200 && responder->socket)
                                  connectionAnswered(responder->socket);
                              logAnswer(exchange, status);
                          });
    };
    // The simulated delay holds back the head only, while the worker goes on filling the pipe.
    const int delayMs = _hooks.delayMs();
    if (delayMs <= 0)
        return begin();
    QTimer::singleShot(delayMs, &_http, begin);
}

void HttpFront::finish(const Responder& responder, const Reply& reply, Kind kind,
                       const Exchange& exchange) {
    // takeDrop comes last because it uses up a drop: another kind of route, or an answer other
    // than 200, must leave the count as it is. Streamed answers do not pass here and use none up.
    if (kind == Kind::DroppableAfterWork && reply.status == 200 && _hooks.takeDrop()) {
        if (responder->socket)
            responder->socket->abort();
        logAnswer(exchange, 0);
        return;
    }
    send(responder, reply, _hooks.delayMs(), exchange);
}

void HttpFront::send(const Responder& responder, const Reply& reply, int delayMs,
                     const Exchange& exchange) {
    // The client may have gone while the work ran or the answer waited: its socket is
    // then deleted, and nothing is written.
    const auto deliver = [this, responder, reply, exchange] {
        // Looked up again at delivery, not when `send` was called, since a delay may lie between
        // the two and the QPointer turns null once the socket is deleted.
        QTcpSocket* socket = responder->socket;
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            logAnswer(exchange, 0);
            return;
        }
        write(responder->responder, reply);
        connectionAnswered(socket);
        logAnswer(exchange, reply.status);
    };
    if (delayMs <= 0)
        return deliver();
    // `_http` as context runs the delivery on its thread and cancels it if `_http` is destroyed
    // first.
    QTimer::singleShot(delayMs, &_http, deliver);
}

// Status 0: the connection went away before an answer.
void HttpFront::logAnswer(const Exchange& exchange, int status) const {
    // The time runs from `serve` to the moment of logging, so it includes queueing, the work and
    // any simulated delay.
    _log.write(QStringLiteral("%1 %2 %3 %4 %5 ms")
                   .arg(exchange.client, QString::fromLatin1(exchange.method), exchange.path)
                   .arg(status)
                   .arg(exchange.clock.isValid() ? exchange.clock.elapsed() : 0));
}

} // namespace kavenori::backoffice
