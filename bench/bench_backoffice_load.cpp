// The back office under load, on SQLite and, when run under
// tests/backoffice/with-postgres.sh (KAVENORI_POSTGRES_FSYNC=on for a fair figure), on
// PostgreSQL too:
//  - sales accepted per second from 20 registers uploading at once (batches of 50),
//    against the same rows written by one connection with plain SQL statements, one
//    transaction per sale, no HTTP and no checks;
//  - the time a GET /pos/branches takes while 24 clients keep failing to sign in, and
//    while a batch of 1,000 sales is applied, against the same GET on an idle server.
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
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

constexpr int registers = 20;
constexpr int batchesPerRegister = 4;
constexpr int salesPerBatch = 50;
constexpr int failingClients = 24;
constexpr int probes = 15;

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_backoffice_load: %s\n", qPrintable(what));
    std::exit(1);
}

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QNetworkReply* send(QNetworkAccessManager& network, const QString& url, const QString& token,
                    const QJsonObject* body) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    return body ? network.post(request, QJsonDocument(*body).toJson(QJsonDocument::Compact))
                : network.get(request);
}

QJsonObject wait(QNetworkReply* reply) {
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

struct Shop {
    BackOfficeServer server;
    QString email, password, token, query, branch, registerUuid;
    QStringList products;
};

std::unique_ptr<Shop> openShop(const QString& database) {
    auto shop = std::make_unique<Shop>();
    ServerOptions options = ServerOptions::inProcess(database);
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
    for (const QJsonValue& product : bootstrap.value(QStringLiteral("products")).toArray())
        if (product.toObject().value(QStringLiteral("productType")).toString() == u"simple")
            shop->products.append(product.toObject().value(QStringLiteral("uuid")).toString());
    return shop;
}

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

QJsonObject batch(const Shop& shop, int first, int count) {
    QJsonArray operations;
    for (int i = first; i < first + count; ++i)
        operations.append(sale(shop, i));
    return {{QStringLiteral("operations"), operations}};
}

// 20 registers, each sending its batches one after the other; sales per second.
double registersPerSecond(Shop& shop) {
    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    std::vector<int> sent(registers, 0);
    int open = registers;
    QEventLoop loop;
    const QString url = shop.server.baseUrl() + QStringLiteral("/pos/operations") + shop.query;
    std::function<void(int)> next = [&](int r) {
        if (sent[r] == batchesPerRegister) {
            if (--open == 0)
                loop.quit();
            return;
        }
        const QJsonObject body =
            batch(shop, (r * batchesPerRegister + sent[r]) * salesPerBatch, salesPerBatch);
        ++sent[r];
        QNetworkReply* reply = send(*networks[r], url, shop.token, &body);
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, r] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                fail(QStringLiteral("an upload failed: ") + QString::fromUtf8(reply->readAll()));
            reply->deleteLater();
            next(r);
        });
    };
    for (int r = 0; r < registers; ++r)
        networks.push_back(std::make_unique<QNetworkAccessManager>());
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < registers; ++r)
        next(r);
    loop.exec();
    return registers * batchesPerRegister * salesPerBatch / (double(timer.nsecsElapsed()) / 1e9);
}

// The rows of the same sales, written by one connection: sales per second.
double rawInsertsPerSecond(const QString& location, const Shop& shop) {
    QString error;
    const std::optional<DatabaseLocation> where = DatabaseLocation::parse(location, &error);
    if (!where)
        fail(error);
    const bool sqlite = where->engine == Engine::Sqlite;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), QStringLiteral("raw"));
    db.setDatabaseName(sqlite ? where->sqlitePath : where->databaseName);
    db.setHostName(where->host);
    db.setUserName(where->user);
    if (!db.open())
        fail(db.lastError().text());
    QSqlQuery query(db);
    const auto run = [&](const QString& sql, const QVariantList& values) {
        query.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (!query.exec())
            fail(query.lastError().text());
        return query.next() ? query.value(0).toLongLong() : 0;
    };
    if (sqlite)
        query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    const qint64 store = run(QStringLiteral("SELECT id FROM stores"), {});
    const qint64 branch =
        run(QStringLiteral("SELECT id FROM branches WHERE uuid = ?"), {shop.branch});
    const qint64 till =
        run(QStringLiteral("SELECT id FROM registers WHERE branch_id = ?"), {branch});
    const qint64 product =
        run(QStringLiteral("SELECT id FROM products WHERE uuid = ?"), {shop.products.first()});
    constexpr int count = 500;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const QString operation = newUuid();
        query.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        run(QStringLiteral("UPDATE stock SET quantity = quantity - 1 WHERE branch_id = ? AND"
                           " product_id = ? AND variant_id = 0"),
            {branch, product});
        const qint64 seq = run(QStringLiteral("UPDATE stores SET last_change = last_change + 1"
                                              " WHERE id = ? RETURNING last_change"),
                               {store});
        run(QStringLiteral("INSERT INTO product_changes (store_id, seq, product_id, branch_id)"
                           " VALUES (?, ?, ?, ?)"),
            {store, seq, product, branch});
        const qint64 number = run(QStringLiteral("UPDATE stores SET last_sale_number ="
                                                 " last_sale_number + 1 WHERE id = ?"
                                                 " RETURNING last_sale_number"),
                                  {store});
        const qint64 saleId = run(
            QStringLiteral("INSERT INTO sales (uuid, store_id, branch_id, register_id,"
                           " operation_uuid, sale_number, total_amount, discount_total,"
                           " stock_conflict, occurred_at) VALUES (?, ?, ?, ?, ?, ?, 100, 0, 0, ?)"
                           " RETURNING id"),
            {newUuid(), store, branch, till, operation, QString::number(number), now()});
        run(QStringLiteral("INSERT INTO sale_items (uuid, sale_id, line_uuid, product_id,"
                           " quantity, unit_price) VALUES (?, ?, ?, ?, 1, 100)"),
            {newUuid(), saleId, newUuid(), product});
        run(QStringLiteral("INSERT INTO sale_payments (sale_id, method, amount)"
                           " VALUES (?, 'CASH', 100)"),
            {saleId});
        run(QStringLiteral("INSERT INTO accepted_operations (uuid, store_id, type, sale_id,"
                           " accepted_at, occurred_at) VALUES (?, ?, 'sale', ?, ?, ?)"),
            {operation, store, saleId, now(), now()});
        query.exec(QStringLiteral("COMMIT"));
    }
    const double perSecond = count / (double(timer.nsecsElapsed()) / 1e9);
    query = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return perSecond;
}

// Median and longest time of GET /pos/branches, one after the other, while `load` runs.
std::pair<double, double> branchesLatencyMs(Shop& shop, const std::function<void()>& load,
                                            const std::function<void()>& stop) {
    QNetworkAccessManager network;
    const QString url = shop.server.baseUrl() + QStringLiteral("/pos/branches") + shop.query;
    if (load)
        load();
    std::vector<double> times;
    for (int i = 0; i < probes; ++i) {
        QElapsedTimer timer;
        timer.start();
        wait(send(network, url, shop.token, nullptr));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        QEventLoop pause; // let the load's own answers be read
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
    if (stop)
        stop();
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void measure(const char* engine, const QString& location) {
    std::unique_ptr<Shop> shop = openShop(location);
    const double idle = branchesLatencyMs(*shop, {}, {}).first;

    // 24 clients failing to sign in, each sending its next attempt when answered.
    std::vector<std::unique_ptr<QNetworkAccessManager>> attackers;
    bool flooding = true;
    std::function<void(int)> attack = [&](int client) {
        if (!flooding)
            return;
        const QJsonObject body{
            {QStringLiteral("email"), QStringLiteral("x%1@example.dz").arg(client)},
            {QStringLiteral("password"), QStringLiteral("faux")}};
        QNetworkReply* reply =
            send(*attackers[size_t(client)], shop->server.baseUrl() + QStringLiteral("/auth/login"),
                 {}, &body);
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, client] {
            reply->deleteLater();
            attack(client);
        });
    };
    const auto [flooded, floodedWorst] = branchesLatencyMs(
        *shop,
        [&] {
            for (int client = 0; client < failingClients; ++client) {
                attackers.push_back(std::make_unique<QNetworkAccessManager>());
                attack(client);
            }
        },
        [&] { flooding = false; });

    QNetworkAccessManager uploader;
    QNetworkReply* big = nullptr;
    const QJsonObject maximal = batch(*shop, 1000000, 1000);
    const auto [loaded, loadedWorst] = branchesLatencyMs(
        *shop,
        [&] {
            big = send(uploader,
                       shop->server.baseUrl() + QStringLiteral("/pos/operations") + shop->query,
                       shop->token, &maximal);
        },
        {});
    const bool stillApplying = !big->isFinished();
    wait(big);

    const double perSecond = registersPerSecond(*shop);
    const double raw = rawInsertsPerSecond(location, *shop);
    std::printf("%s\n", engine);
    std::printf("  %-46s %10.0f ops/s   baseline %-34s %10.0f ops/s\n",
                "sales accepted/s, 20 registers at once", perSecond, "raw inserts of the same rows",
                raw);
    std::printf("  %-46s %10.1f ms    baseline %-34s %10.1f ms   (longest %.1f ms)\n",
                "GET /pos/branches, 24 failing sign-ins", flooded, "the same GET, idle", idle,
                floodedWorst);
    std::printf("  %-46s %10.1f ms    baseline %-34s %10.1f ms   (longest %.1f ms%s)\n",
                "GET /pos/branches, 1,000 sales applied", loaded, "the same GET, idle", idle,
                loadedWorst, stillApplying ? "" : "; the batch ended before the last GET");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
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
        if (!admin.open() ||
            !QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE kavenori_bench")))
            fail(QStringLiteral("cannot create the bench database"));
        QUrl uri(postgres);
        uri.setPath(QStringLiteral("/kavenori_bench"));
        measure("PostgreSQL", uri.toString());
    } else {
        std::printf("PostgreSQL: run under tests/backoffice/with-postgres.sh for its figures\n");
    }
    return 0;
}
