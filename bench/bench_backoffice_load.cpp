// The back office under load, on SQLite and, when run under
// tests/backoffice/with-postgres.sh (KAVENORI_POSTGRES_FSYNC=on for a fair figure), on
// PostgreSQL too:
//  - sales accepted per second from 20 registers uploading at once (4 batches of 50
//    each), against the same 4,000 sales' rows written by one connection with plain SQL
//    statements prepared once, 50 sales to a transaction and each in a savepoint, as
//    the server applies them, no HTTP and no checks; the two sides taken in turns;
//  - the same from 100 registers at once (2 batches of 50 each), against the 20, with the
//    uploads refused and the longest answer;
//  - the time a GET /pos/branches takes while 24 clients keep failing to sign in, each
//    attempt from an address of its own in the loopback range (so the throttle, which
//    counts by address, lets each reach the password check), and while batches of
//    1,000 sales are applied one after the other for the whole probe, against the same
//    GET on an idle server.
// The password hashing is the production one (120,000 iterations).

#include "bench_util.h"

#include "backoffice/back_office_server.h"
#include "backoffice/database/database_location.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace kavenori::backoffice;
using namespace kavenori::bench;

namespace {

// These three figures also fix the size of RawWriter's run: 20 x 4 x 50 = 4,000 sales, so a change
// here alters both sides alike.
constexpr int registers = 20;
constexpr int batchesPerRegister = 4;
// A chain's registers coming back at once after a network cut.
constexpr int crowdRegisters = 100;
// 100 registers with 2 batches each make 200 uploads a round, or 10,000 sales when none is
// refused.
constexpr int batchesPerCrowdRegister = 2;
constexpr int salesPerBatch = 50;
constexpr int failingClients = 24;
// An odd number, so the sorted times have one true middle: index 15 / 2 = 7, with seven on each
// side.
constexpr int probes = 15;

// Ends the process from wherever it is called, also from a handler run inside an event loop. Being
// noreturn, it lets a caller go straight on with the good case.
[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_backoffice_load: %s\n", qPrintable(what));
    std::exit(1);
}

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Local time with milliseconds and no offset. Both sides stamp their sales with it, so the stored
// text has the same form and length.
QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QNetworkRequest jsonRequest(const QString& url, const QString& token) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The login request is made before there is a token, so an empty one leaves the header out.
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    return request;
}

// A null body means GET, anything else a POST of that object. The body is turned into bytes before
// the call returns, so the caller's object may go at once. The reply belongs to the manager, which
// must outlive it.
QNetworkReply* send(QNetworkAccessManager& network, const QString& url, const QString& token,
                    const QJsonObject* body) {
    const QNetworkRequest request = jsonRequest(url, token);
    return body ? network.post(request, QJsonDocument(*body).toJson(QJsonDocument::Compact))
                : network.get(request);
}

// Blocks the caller but not the thread's events: the nested loop goes on serving other sockets,
// which is how a load keeps running during a probe. An HTTP error status counts as a reply error
// too and ends the bench. An answer without "data" gives an empty object.
QJsonObject wait(QNetworkReply* reply) {
    // A reply that has already finished will not emit the signal again, so a loop started for it
    // would never quit.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    if (reply->error() != QNetworkReply::NoError)
        fail(reply->errorString());
    reply->deleteLater();
    return answer.value(QStringLiteral("data")).toObject();
}

// What the clients need to talk to one running server. The simulated registers share this token,
// branch and register uuid; what sets them apart is a network manager of their own.
struct Shop {
    BackOfficeServer server;
    QString email, password, token, query, branch, registerUuid;
    QStringList products;
};

// Each step needs the one before: the demo data is put into a started server, the sign-in uses the
// seeded account, and the branch from the first answer is needed for both the register and the
// bootstrap.
std::unique_ptr<Shop> openShop(const QString& database) {
    auto shop = std::make_unique<Shop>();
    ServerOptions options = ServerOptions::inProcess(database);
    // Sets the cost of one password check, and so the weight of the work that FailingSignIns puts
    // on the server.
    options.passwordIterations = 120000;
    QString error;
    if (!shop->server.start(options, &error))
        fail(error);
    shop->email = QStringLiteral("bench@example.dz");
    shop->password = newUuid();
    const QString store = shop->server.seedDemo(shop->email, shop->password).storeUuid;
    QNetworkAccessManager network;
    const QJsonObject credentials{{QStringLiteral("email"), shop->email},
                                  {QStringLiteral("password"), shop->password}};
    shop->token = wait(send(network, shop->server.baseUrl() + QStringLiteral("/auth/login"), {},
                            &credentials))
                      .value(QStringLiteral("accessToken"))
                      .toString();
    shop->query = QStringLiteral("?storeUuid=") + store;
    // The first branch listed serves for the whole run: sales are uploaded to it and RawWriter
    // looks up its id by this uuid.
    shop->branch =
        wait(send(network, shop->server.baseUrl() + QStringLiteral("/pos/branches") + shop->query,
                  shop->token, nullptr))
            .value(QStringLiteral("branches"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("uuid"))
            .toString();
    shop->registerUuid = shop->server.registerOf(shop->branch);
    const QJsonObject bootstrap =
        wait(send(network,
                  shop->server.baseUrl() + QStringLiteral("/pos/bootstrap") + shop->query +
                      QStringLiteral("&branchUuid=") + shop->branch,
                  shop->token, nullptr));
    // Only simple products are kept, because the sales name no variant and RawWriter takes stock
    // from the row with variant_id 0.
    for (const QJsonValue& product : bootstrap.value(QStringLiteral("products")).toArray())
        if (product.toObject().value(QStringLiteral("productType")).toString() == u"simple")
            shop->products.append(product.toObject().value(QStringLiteral("uuid")).toString());
    return shop;
}

// The index settles quantity and product, and the payment covers the line exactly: index 5 gives 1
// + 5 % 3 = 3 pieces at 100, paid with 300. RawWriter uses the same formulas, so both sides write
// like amounts. The uuids are new on each call, so equal indexes still make different sales. The
// shop must have at least one product, as its count is the divisor.
QJsonObject sale(const Shop& shop, int index) {
    const qint64 quantity = 1 + index % 3;
    return {{QStringLiteral("uuid"), newUuid()},
            {QStringLiteral("type"), QStringLiteral("sale")},
            {QStringLiteral("branchUuid"), shop.branch},
            {QStringLiteral("registerUuid"), shop.registerUuid},
            {QStringLiteral("cashierUuid"), QJsonValue::Null},
            {QStringLiteral("occurredAt"), now()},
            {QStringLiteral("payload"),
             QJsonObject{{QStringLiteral("items"),
                          QJsonArray{QJsonObject{{QStringLiteral("lineUuid"), newUuid()},
                                                 {QStringLiteral("productUuid"),
                                                  shop.products[index % shop.products.size()]},
                                                 {QStringLiteral("quantity"), quantity},
                                                 {QStringLiteral("unitPrice"), 100}}}},
                         {QStringLiteral("payments"),
                          QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("CASH")},
                                                 {QStringLiteral("amount"), quantity * 100}}}}}}};
}

// Takes the indexes from first up to, but not including, first + count, in that order.
QJsonObject batch(const Shop& shop, int first, int count) {
    QJsonArray operations;
    for (int i = first; i < first + count; ++i)
        operations.append(sale(shop, i));
    return {{QStringLiteral("operations"), operations}};
}

// A crowd of registers uploading at once: sales accepted per second, the uploads
// refused (503: the server too busy), and the longest an upload waited for its answer.
struct Crowd {
    double salesPerSecond = 0;
    // Counts uploads, not sales: one refusal stands for a whole batch of 50.
    int refused = 0;
    // Taken over all the registers, with refused uploads included.
    double longestMs = 0;
};

// `count` registers, each sending its batches one after the other.
Crowd crowdUploads(Shop& shop, int count, int batchesEach) {
    // One manager for each register: a single one opens only a few connections to a host at a time
    // and would queue the rest, so the crowd would never reach the server together.
    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    std::vector<int> sent(count, 0);
    // Registers that still have an answer to come. The last one to finish quits the loop.
    int open = count;
    Crowd crowd;
    QEventLoop loop;
    const QString url = shop.server.baseUrl() + QStringLiteral("/pos/operations") + shop.query;
    // Sends one batch for register r and is called again from that batch's answer, so a register
    // never has two uploads under way. It and the handlers refer to locals of this function, which
    // holds because loop.exec() returns only after the last answer of the last register.
    std::function<void(int)> next = [&](int r) {
        if (sent[r] == batchesEach) {
            if (--open == 0)
                loop.quit();
            return;
        }
        // Gives each upload a stretch of indexes of its own: register 3 with 4 batches each,
        // sending its second, starts at (3 * 4 + 1) * 50 = 650 and ends at 699.
        const QJsonObject body =
            batch(shop, (r * batchesEach + sent[r]) * salesPerBatch, salesPerBatch);
        // Counted when sent, not when accepted, so a refused batch is not sent again. The clock
        // for the answer starts only now, which keeps the making of the sales out of longestMs.
        ++sent[r];
        QElapsedTimer answered;
        answered.start();
        QNetworkReply* reply = send(*networks[r], url, shop.token, &body);
        // The reply, the register and the started clock are captured by value, since they are gone
        // from the stack when the answer comes.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, r, answered] {
            crowd.longestMs = std::max(crowd.longestMs, double(answered.nsecsElapsed()) / 1e6);
            // A connection that failed has no status, which reads as 0 and so ends the bench like
            // any other unexpected answer.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status == 503)
                ++crowd.refused;
            else if (status != 200)
                fail(QStringLiteral("an upload failed: ") + QString::fromUtf8(reply->readAll()));
            // Deleted later because this code runs inside the reply's own signal.
            reply->deleteLater();
            next(r);
        });
    };
    // The list is complete before the first upload, so networks[r] is valid for every r, and
    // making the managers stays out of the time.
    for (int r = 0; r < count; ++r)
        networks.push_back(std::make_unique<QNetworkAccessManager>());
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < count; ++r)
        next(r);
    loop.exec();
    // Refused uploads take time but bring no sales: of 200 uploads with 10 refused, 190 * 50 =
    // 9,500 sales count.
    const int accepted = (count * batchesEach - crowd.refused) * salesPerBatch;
    crowd.salesPerSecond = accepted / (double(timer.nsecsElapsed()) / 1e9);
    return crowd;
}

// The rows the server writes for the same sales, by one connection with plain SQL:
// statements prepared once, 50 sales to a transaction, each in a savepoint.
class RawWriter {
public:
    // Opens a second connection to the database the running server already uses, so the server
    // must have made its tables and demo rows first. Ids are looked up and statements prepared
    // here, outside the timing.
    RawWriter(const QString& location, const Shop& shop) {
        QString error;
        const std::optional<DatabaseLocation> where = DatabaseLocation::parse(location, &error);
        if (!where)
            fail(error);
        _sqlite = where->engine == Engine::Sqlite;
        // The connection is registered under a fixed name, so only one RawWriter may exist at a
        // time.
        _db = QSqlDatabase::addDatabase(
            _sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), QStringLiteral("raw"));
        _db.setDatabaseName(_sqlite ? where->sqlitePath : where->databaseName);
        _db.setHostName(where->host);
        _db.setUserName(where->user);
        if (!_db.open())
            fail(_db.lastError().text());
        // FULL makes SQLite sync to disk at each commit, so the baseline pays for durable
        // transactions. The setting belongs to the connection and has to be made on this one.
        if (_sqlite)
            QSqlQuery(_db).exec(QStringLiteral("PRAGMA synchronous = FULL"));
        _store = single(QStringLiteral("SELECT id FROM stores"), {});
        _branch = single(QStringLiteral("SELECT id FROM branches WHERE uuid = ?"), {shop.branch});
        _till = single(QStringLiteral("SELECT id FROM registers WHERE branch_id = ?"), {_branch});
        // Keeps the order of shop.products, so the same index picks the same product on both
        // sides.
        for (const QString& uuid : shop.products)
            _products.append(
                single(QStringLiteral("SELECT id FROM products WHERE uuid = ?"), {uuid}));
        // A statement that does not fit the schema stops the bench here, before anything is timed.
        const auto prepared = [this](const char* sql) {
            auto query = std::make_unique<QSqlQuery>(_db);
            if (!query->prepare(QString::fromLatin1(sql)))
                fail(query->lastError().text());
            return query;
        };
        // Each operation uuid is fresh, so this finds no row. It is run for the cost of the
        // look-up alone.
        _seen = prepared("SELECT store_id FROM accepted_operations WHERE uuid = ?");
        _stock = prepared("UPDATE stock SET quantity = quantity - ? WHERE branch_id = ? AND"
                          " product_id = ? AND variant_id = 0");
        // RETURNING raises the counter and reads its new value in one statement, with no second
        // query in between.
        _position = prepared("UPDATE stores SET last_change = last_change + 1 WHERE id = ?"
                             " RETURNING last_change");
        _change = prepared("INSERT INTO product_changes (store_id, seq, product_id, branch_id)"
                           " VALUES (?, ?, ?, ?)");
        _number = prepared("UPDATE stores SET last_sale_number = last_sale_number + 1"
                           " WHERE id = ? RETURNING last_sale_number");
        // Returns the new row's id, which the item, the payment and the accepted operation all
        // refer to.
        _sale = prepared("INSERT INTO sales (uuid, store_id, branch_id, register_id,"
                         " operation_uuid, sale_number, total_amount, discount_total,"
                         " stock_conflict, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, ?)"
                         " RETURNING id");
        _item = prepared("INSERT INTO sale_items (uuid, sale_id, line_uuid, product_id,"
                         " quantity, unit_price) VALUES (?, ?, ?, ?, ?, 100)");
        _payment = prepared("INSERT INTO sale_payments (sale_id, method, amount)"
                            " VALUES (?, 'CASH', ?)");
        _accepted = prepared("INSERT INTO accepted_operations (uuid, store_id, type, sale_id,"
                             " accepted_at, occurred_at) VALUES (?, ?, 'sale', ?, ?, ?)");
    }
    // Order matters: Qt wants no query and no copy of the connection left when a connection is
    // removed by name, so the statements go first, then the connection is closed and the member
    // emptied.
    ~RawWriter() {
        _seen.reset();
        _stock.reset();
        _position.reset();
        _change.reset();
        _number.reset();
        _sale.reset();
        _item.reset();
        _payment.reset();
        _accepted.reset();
        _db.close();
        _db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    RawWriter(const RawWriter&) = delete;
    RawWriter& operator=(const RawWriter&) = delete;

    // As many sales as the registers send; sales per second.
    double salesPerSecond() {
        // 4,000 sales make 80 transactions of 50.
        constexpr int count = registers * batchesPerRegister * salesPerBatch;
        QSqlQuery control(_db);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            // Opens a transaction at sales 0, 50, 100 and so on, and the commit below closes it at
            // 49, 99, 149. The count is a multiple of 50, so none stays open at the end. IMMEDIATE
            // takes SQLite's write lock at once; a plain BEGIN would start as a reader at the
            // first SELECT and could be turned away when it came to write.
            if (i % salesPerBatch == 0)
                exec(control, _sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
            exec(control, "SAVEPOINT operation");
            const QString operation = newUuid();
            const qint64 product = _products[i % _products.size()];
            const qint64 quantity = 1 + i % 3;
            run(*_seen, {operation});
            run(*_stock, {quantity, _branch, product});
            // The inner call runs first and its result becomes the seq of the change: with
            // last_change at 41, the store moves to 42 and the row is written with 42.
            run(*_change, {_store, run(*_position, {_store}), product, _branch});
            const qint64 number = run(*_number, {_store});
            // The sale has to come before the three inserts below, as they need its id.
            const qint64 saleId = run(*_sale, {newUuid(), _store, _branch, _till, operation,
                                               QString::number(number), quantity * 100, now()});
            run(*_item, {newUuid(), saleId, newUuid(), product, quantity});
            run(*_payment, {saleId, quantity * 100});
            run(*_accepted, {operation, _store, saleId, now(), now()});
            // Folds the savepoint into the transaction, which frees the name for the next sale.
            // Nothing is lasting until the COMMIT.
            exec(control, "RELEASE operation");
            if (i % salesPerBatch == salesPerBatch - 1)
                exec(control, "COMMIT");
        }
        return count / (double(timer.nsecsElapsed()) / 1e9);
    }

private:
    static void exec(QSqlQuery& query, const char* sql) {
        if (!query.exec(QString::fromLatin1(sql)))
            fail(query.lastError().text());
    }
    // Binds by position, so the values must stand in the order of the question marks. Returns the
    // first column of the first row as a number, or 0 when the statement yields no row, as a plain
    // INSERT or UPDATE does.
    static qint64 run(QSqlQuery& query, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (!query.exec())
            fail(query.lastError().text());
        const qint64 first = query.next() ? query.value(0).toLongLong() : 0;
        query.finish(); // no statement left in progress at the commit
        return first;
    }
    // For the one-off look-ups of the constructor. An id that is not found comes back as 0.
    qint64 single(const QString& sql, const QVariantList& values) {
        QSqlQuery query(_db);
        query.prepare(sql);
        return run(query, values);
    }

    QSqlDatabase _db;
    bool _sqlite = true;
    qint64 _store = 0, _branch = 0, _till = 0;
    QList<qint64> _products;
    // Held by pointer so that the destructor can let go of them before the connection.
    std::unique_ptr<QSqlQuery> _seen, _stock, _position, _change, _number, _sale, _item, _payment,
        _accepted;
};

// Median and longest time of GET /pos/branches, one after the other, while `load` runs.
std::pair<double, double> branchesLatencyMs(Shop& shop, const std::function<void()>& load,
                                            const std::function<void()>& stop) {
    // A manager of its own, so the probe's GET does not wait in line behind the load's requests on
    // the client side.
    QNetworkAccessManager network;
    const QString url = shop.server.baseUrl() + QStringLiteral("/pos/branches") + shop.query;
    // Must only set the load going and return: its work then proceeds in the event loops below, on
    // this same thread. An empty function leaves the server idle.
    if (load)
        load();
    std::vector<double> times;
    for (int i = 0; i < probes; ++i) {
        // Covers one GET from sending to parsed answer. The pause after it is not timed.
        QElapsedTimer timer;
        timer.start();
        wait(send(network, url, shop.token, nullptr));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        QEventLoop pause; // let the load's own answers be read
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
    // Called only after the last GET, so the load covers every probe.
    if (stop)
        stop();
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// A client failing to sign in, again and again, each attempt from the next address of
// the loopback range (127.0.1.0 on): a crowd of machines, none of which the throttle
// has seen fail.
class FailingSignIns {
public:
    // Starts one chain of attempts for each client. Each ended attempt starts the next, which
    // keeps the number under way at `clients` until stop().
    FailingSignIns(const QString& loginUrl, int clients) : _url(loginUrl) {
        for (int client = 0; client < clients; ++client)
            attempt();
    }
    // Lets the attempts on their way end.
    void stop() {
        // Cleared first, so that attempts ending during the wait are not followed by new ones. The
        // socket handlers hold a pointer to this object, so it must not be destroyed before the
        // count of attempts under way is 0.
        _running = false;
        QEventLoop loop;
        while (_inFlight > 0) {
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // The answers' status codes, counted.
    const QMap<int, int>& answers() const { return _answers; }

private:
    void attempt() {
        if (!_running)
            return;
        const quint32 address = (127u << 24) + 256u + quint32(_next);
        const QByteArray body =
            QJsonDocument(
                QJsonObject{{QStringLiteral("email"), QStringLiteral("x%1@example.dz").arg(_next)},
                            {QStringLiteral("password"), QStringLiteral("faux")}})
                .toJson(QJsonDocument::Compact);
        ++_next;
        // Counted before connecting; the handler for the unconnected state takes it off again.
        ++_inFlight;
        auto* socket = new QTcpSocket;
        // Binding before the connect is what sets the source address the server sees. Raw sockets
        // are used here because QNetworkAccessManager offers no such choice.
        if (!socket->bind(QHostAddress(address)))
            fail(QStringLiteral("cannot bind ") + QHostAddress(address).toString());
        // Gathers the answer across several reads. Two handlers share it, and the one that sees
        // the connection end frees it.
        auto* answer = new QByteArray;
        // The request asks for the connection to be closed, since it is the closing that ends an
        // attempt and starts the next.
        QObject::connect(socket, &QTcpSocket::connected, [this, socket, body] {
            socket->write("POST " + _url.path().toUtf8() +
                          " HTTP/1.1\r\nHost: " + _url.authority().toUtf8() +
                          "\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        });
        QObject::connect(socket, &QTcpSocket::readyRead,
                         [socket, answer] { *answer += socket->readAll(); });
        // The end of an attempt, answered or not.
        QObject::connect(socket, &QTcpSocket::stateChanged,
                         [this, socket, answer](QAbstractSocket::SocketState state) {
                             // The handler also hears of looking up, connecting, connected and
                             // closing. Only the return to unconnected is the end.
                             if (state != QAbstractSocket::UnconnectedState)
                                 return;
                             *answer += socket->readAll();
                             // "HTTP/1.1 401 ...", or 0 when the connection failed
                             ++_answers[answer->mid(9, 3).toInt()];
                             delete answer;
                             socket->deleteLater();
                             // Taken off before the next attempt adds its own, so the count is
                             // right whether that attempt starts or returns at once after stop().
                             --_inFlight;
                             attempt();
                         });
        socket->connectToHost(_url.host(), quint16(_url.port()));
    }

    QUrl _url;
    bool _running = true;
    int _next = 0;
    int _inFlight = 0;
    // Keyed by status code and therefore printed in ascending order of it, with failed connections
    // under 0 first.
    QMap<int, int> _answers;
};

// Batches of 1,000 sales uploaded one after the other until stopped. Their bodies are
// made beforehand, so that making them does not hold the probe's thread.
class BigBatches {
public:
    // Each sale carries uuids of its own, so a body is meant to be sent once. Twelve batches hold
    // 12,000 sales, with indexes from 1,000,000 to 1,011,999.
    BigBatches(Shop& shop, int count) : _shop(shop) {
        for (int i = 0; i < count; ++i)
            _bodies.append(QJsonDocument(batch(shop, 1000000 + i * 1000, 1000))
                               .toJson(QJsonDocument::Compact));
    }
    void start() { next(); }
    // Only keeps the next batch from being sent. The one under way goes on, and finish() waits for
    // it.
    void stop() { _running = false; }
    // Waits for the batch on its way; false when they ran out before the stop.
    bool finish() {
        // The handler set in next() was connected first, so it has already cleared or replaced
        // _inFlight when this loop quits. Without a stop() before, the wait lasts until the bodies
        // are used up.
        while (_inFlight) {
            QEventLoop loop;
            QObject::connect(_inFlight, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return !_ranOut;
    }
    int applied() const { return _applied; }

private:
    // Sends the next body, and is called again by its answer. The pointer is cleared first, so
    // whichever way the chain ends, finish() sees nothing under way.
    void next() {
        _inFlight = nullptr;
        if (!_running)
            return;
        // Reached only while still running, so the flag means that the load ended before the probe
        // did.
        if (_bodies.isEmpty()) {
            _ranOut = true;
            return;
        }
        _inFlight = _network.post(
            jsonRequest(_shop.server.baseUrl() + QStringLiteral("/pos/operations") + _shop.query,
                        _shop.token),
            _bodies.takeFirst());
        // The reply is captured by value because next() changes _inFlight. Unlike in crowdUploads,
        // a 503 ends the bench here: a refused batch would leave the probe without its load.
        QObject::connect(_inFlight, &QNetworkReply::finished, [this, reply = _inFlight] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                fail(QStringLiteral("a batch failed: ") + QString::fromUtf8(reply->readAll()));
            reply->deleteLater();
            ++_applied;
            next();
        });
    }

    Shop& _shop;
    QNetworkAccessManager _network;
    QList<QByteArray> _bodies;
    QNetworkReply* _inFlight = nullptr;
    bool _running = true;
    bool _ranOut = false;
    int _applied = 0;
};

// The idle figure is taken first, before anything has loaded the server, and serves as the
// baseline for both probes under load. The upload rounds come last, as they add the most rows.
void measure(const char* engine, const QString& location) {
    std::unique_ptr<Shop> shop = openShop(location);
    const double idle = branchesLatencyMs(*shop, {}, {}).first;

    // Declared outside the probe because its counts are read afterwards, but made in the load
    // function, since constructing it already starts the sign-ins.
    std::unique_ptr<FailingSignIns> attackers;
    const auto [flooded, floodedWorst] = branchesLatencyMs(
        *shop,
        [&] {
            attackers = std::make_unique<FailingSignIns>(
                shop->server.baseUrl() + QStringLiteral("/auth/login"), failingClients);
        },
        [&] { attackers->stop(); });
    // Written as count, then status: 120 answers of 401 read "120 x 401".
    QStringList answers;
    for (auto it = attackers->answers().begin(); it != attackers->answers().end(); ++it)
        answers.append(QStringLiteral("%1 x %2").arg(it.value()).arg(it.key()));

    // Made before the probe starts, so that building the bodies is not measured. The number has to
    // outlast 15 GETs and their pauses.
    BigBatches batches(*shop, 12);
    const auto [loaded, loadedWorst] = branchesLatencyMs(
        *shop, [&] { batches.start(); }, [&] { batches.stop(); });
    // If the batches had run out, the later GETs would have met an idle server and pulled the
    // median down, so no figure is given.
    if (!batches.finish())
        fail(QStringLiteral("the batches ran out before the last GET"));

    // The two sides in turns, each writing the same number of sales.
    RawWriter raw(location, *shop);
    // One entry a round. With three rounds, the element at index 1 is the median once sorted.
    std::vector<double> servers, raws, crowds, crowdWorst;
    int crowdRefused = 0;
    // Taking turns spreads the growth of the tables, and any drift of the machine, over all the
    // sides instead of favouring the one that goes first.
    for (int round = 0; round < 3; ++round) {
        servers.push_back(crowdUploads(*shop, registers, batchesPerRegister).salesPerSecond);
        raws.push_back(raw.salesPerSecond());
        const Crowd crowd = crowdUploads(*shop, crowdRegisters, batchesPerCrowdRegister);
        crowds.push_back(crowd.salesPerSecond);
        crowdWorst.push_back(crowd.longestMs);
        crowdRefused += crowd.refused;
    }
    std::sort(servers.begin(), servers.end());
    std::sort(raws.begin(), raws.end());
    std::sort(crowds.begin(), crowds.end());
    std::printf("%s\n", engine);
    std::printf("  %-46s %10.0f ops/s   baseline %-34s %10.0f ops/s   ratio %.2f\n",
                "sales accepted/s, 20 registers at once", servers[1],
                "raw batched inserts, same rows", raws[1], servers[1] / raws[1]);
    // The ratio here is against the 20 registers, not against plain SQL: 1.00 means that five
    // times the registers cost no throughput. The refusals are out of 3 * 100 * 2 = 600 uploads.
    std::printf("  %-46s %10.0f ops/s   baseline %-34s %10.0f ops/s   ratio %.2f   (longest "
                "answer %.0f ms; %d of %d uploads refused in three rounds)\n",
                "sales accepted/s, 100 registers at once", crowds[1], "20 registers at once",
                servers[1], crowds[1] / servers[1],
                *std::max_element(crowdWorst.begin(), crowdWorst.end()), crowdRefused,
                3 * crowdRegisters * batchesPerCrowdRegister);
    std::printf("  %-46s %10.1f ms    baseline %-34s %10.1f ms   (longest %.1f ms; answers %s)\n",
                "GET /pos/branches, 24 failing sign-ins", flooded, "the same GET, idle", idle,
                floodedWorst, qPrintable(answers.join(QStringLiteral(", "))));
    std::printf("  %-46s %10.1f ms    baseline %-34s %10.1f ms   (longest %.1f ms; %d batches"
                " applied during the probe)\n",
                "GET /pos/branches, 1,000-sale batches applied", loaded, "the same GET, idle", idle,
                loadedWorst, batches.applied());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // Holds the SQLite file and is removed with it when main returns, after measure has shut its
    // server down.
    QTemporaryDir folder;
    measure("SQLite", folder.filePath(QStringLiteral("office.sqlite")));
    const QString postgres = qEnvironmentVariable("KAVENORI_TEST_POSTGRES");
    if (!postgres.isEmpty()) {
        // A database of its own, beside the maintenance one.
        QSqlDatabase admin =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        QString error;
        const std::optional<DatabaseLocation> where = DatabaseLocation::parse(postgres, &error);
        if (!where)
            fail(error);
        admin.setHostName(where->host);
        admin.setUserName(where->user);
        admin.setDatabaseName(where->databaseName);
        // The new database must not exist yet: CREATE DATABASE fails on a name already taken, and
        // the bench then stops.
        if (!admin.open() ||
            !QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE kavenori_bench")))
            fail(QStringLiteral("cannot create the bench database"));
        // Only the path, which names the database, is replaced. Host and user stay those of the
        // maintenance database.
        QUrl uri(postgres);
        uri.setPath(QStringLiteral("/kavenori_bench"));
        measure("PostgreSQL", uri.toString());
    } else {
        std::printf("PostgreSQL: run under tests/backoffice/with-postgres.sh for its figures\n");
    }
    return 0;
}
