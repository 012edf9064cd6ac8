// One POST of 1,000 sale operations to the in-process back office over HTTP (each
// applied in its own transaction), against writing the same rows straight into
// SQLite with the same tables, settings and one transaction per sale, no HTTP.

#include "bench_util.h"

#include "backoffice/back_office_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <cstdlib>

using namespace kavenori::backoffice;
using namespace kavenori::bench;

namespace {

constexpr int saleCount = 1000;
constexpr int runs = 5;

struct Line {
    int product; // index into the simple products
    qint64 quantity;
    qint64 unitPrice;
};

using PlannedSale = QList<Line>;

// One to three lines each, over the catalogue's simple products.
QList<PlannedSale> plannedSales(int productCount) {
    QList<PlannedSale> sales;
    for (int s = 0; s < saleCount; ++s) {
        PlannedSale sale;
        for (int l = 0; l <= s % 3; ++l)
            sale.append(
                {(s * 7 + l * 13) % productCount, 1 + (s + l) % 4, 100 + 10 * ((s + l) % 50)});
        sales.append(sale);
    }
    return sales;
}

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_backoffice: %s\n", what);
    std::exit(1);
}

QJsonObject exchange(QNetworkAccessManager& network, const QString& url, const QString& token,
                     const QJsonObject* body = nullptr) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    QNetworkReply* reply =
        body ? network.post(request, QJsonDocument(*body).toJson(QJsonDocument::Compact))
             : network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    if (reply->error() != QNetworkReply::NoError)
        fail(qPrintable(reply->errorString()));
    reply->deleteLater();
    return answer.value(QStringLiteral("data")).toObject();
}

// The back office's side: a demo store, the first branch, and its simple products.
struct Shop {
    QString token, storeUuid, branchUuid, registerUuid;
    QStringList products;
};

Shop openShop(BackOfficeServer& server, QNetworkAccessManager& network) {
    const QString email = QStringLiteral("bench@example.dz");
    const QString password = newUuid();
    Shop shop;
    shop.storeUuid = server.seedDemo(email, password).storeUuid;
    const QJsonObject credentials{{QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password}};
    shop.token =
        exchange(network, server.baseUrl() + QStringLiteral("/auth/login"), {}, &credentials)
            .value(QStringLiteral("accessToken"))
            .toString();
    const QString query = QStringLiteral("?storeUuid=") + shop.storeUuid;
    shop.branchUuid =
        exchange(network, server.baseUrl() + QStringLiteral("/pos/branches") + query, shop.token)
            .value(QStringLiteral("branches"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("uuid"))
            .toString();
    shop.registerUuid = server.registerOf(shop.branchUuid);
    const QJsonObject bootstrap =
        exchange(network,
                 server.baseUrl() + QStringLiteral("/pos/bootstrap") + query +
                     QStringLiteral("&branchUuid=") + shop.branchUuid,
                 shop.token);
    for (const QJsonValue& product : bootstrap.value(QStringLiteral("products")).toArray())
        if (product.toObject().value(QStringLiteral("productType")).toString() == u"simple")
            shop.products.append(product.toObject().value(QStringLiteral("uuid")).toString());
    return shop;
}

QJsonArray saleOperations(const Shop& shop, const QList<PlannedSale>& sales) {
    QJsonArray operations;
    for (const PlannedSale& sale : sales) {
        QJsonArray items;
        qint64 total = 0;
        for (const Line& line : sale) {
            items.append(QJsonObject{{QStringLiteral("lineUuid"), newUuid()},
                                     {QStringLiteral("productUuid"), shop.products[line.product]},
                                     {QStringLiteral("quantity"), line.quantity},
                                     {QStringLiteral("unitPrice"), line.unitPrice}});
            total += line.quantity * line.unitPrice;
        }
        operations.append(QJsonObject{
            {QStringLiteral("storeUuid"), shop.storeUuid},
            {QStringLiteral("uuid"), newUuid()},
            {QStringLiteral("type"), QStringLiteral("sale")},
            {QStringLiteral("branchUuid"), shop.branchUuid},
            {QStringLiteral("registerUuid"), shop.registerUuid},
            {QStringLiteral("cashierUuid"), QJsonValue::Null},
            {QStringLiteral("occurredAt"), now()},
            {QStringLiteral("payload"),
             QJsonObject{{QStringLiteral("items"), items},
                         {QStringLiteral("payments"),
                          QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("CASH")},
                                                 {QStringLiteral("amount"), total}}}},
                         {QStringLiteral("discountTotal"), 0}}}});
    }
    return operations;
}

double httpUploadMs(const QTemporaryDir& folder, const QList<PlannedSale>& sales) {
    const ServerOptions options =
        ServerOptions::inProcess(folder.filePath(QStringLiteral("http.sqlite")));
    BackOfficeServer server;
    QString error;
    if (!server.start(options, &error))
        fail(qPrintable(error));
    QNetworkAccessManager network;
    const Shop shop = openShop(server, network);
    const QString url =
        server.baseUrl() + QStringLiteral("/pos/operations?storeUuid=") + shop.storeUuid;
    QJsonObject body;
    return medianMs(
        runs,
        [&] {
            const QJsonArray results = exchange(network, url, shop.token, &body)
                                           .value(QStringLiteral("results"))
                                           .toArray();
            if (results.size() != saleCount ||
                results.last().toObject().value(QStringLiteral("status")).toString() != u"accepted")
                fail("the back office did not accept every sale");
        },
        [&] {
            body = {{QStringLiteral("operations"), saleOperations(shop, sales)}};
        });
}

// A prepared statement that binds its values in order and runs to completion.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    template <typename... Values> sqlite3_int64 run(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        const int status = sqlite3_step(_statement);
        if (status != SQLITE_DONE && status != SQLITE_ROW)
            fail(sqlite3_errmsg(sqlite3_db_handle(_statement)));
        const sqlite3_int64 first = status == SQLITE_ROW ? sqlite3_column_int64(_statement, 0) : 0;
        sqlite3_reset(_statement);
        return first;
    }

private:
    void bind(int index, qint64 value) { sqlite3_bind_int64(_statement, index, value); }
    void bind(int index, int value) { sqlite3_bind_int64(_statement, index, value); }
    void bind(int index, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::nullptr_t) { sqlite3_bind_null(_statement, index); }

    sqlite3_stmt* _statement = nullptr;
};

// The rows one accepted sale leaves, as the back office writes them.
double directSqliteMs(const QTemporaryDir& folder, const QList<PlannedSale>& sales) {
    const QString path = folder.filePath(QStringLiteral("direct.sqlite"));
    {
        // The same schema and demo data, then the server steps aside.
        const ServerOptions options = ServerOptions::inProcess(path);
        BackOfficeServer server;
        QString error;
        if (!server.start(options, &error))
            fail(qPrintable(error));
        server.seedDemo(QStringLiteral("bench@example.dz"), newUuid());
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        fail("cannot open the direct database");
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON",
                 nullptr, nullptr, nullptr);
    const qint64 store = Statement(db, "SELECT id FROM stores").run();
    const qint64 branch = Statement(db, "SELECT MIN(id) FROM branches").run();
    const qint64 register_ =
        Statement(db, "SELECT id FROM registers WHERE branch_id = ?").run(branch);
    QList<qint64> products;
    {
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM products WHERE product_type = 'simple' ORDER BY id",
                           -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW)
            products.append(sqlite3_column_int64(rows, 0));
        sqlite3_finalize(rows);
    }

    Statement begin(db, "BEGIN IMMEDIATE");
    Statement commit(db, "COMMIT");
    Statement seen(db, "SELECT store_id FROM accepted_operations WHERE uuid = ?");
    Statement moveStock(db, "INSERT INTO stock (branch_id, product_id, variant_id, quantity)"
                            " VALUES (?, ?, 0, ?) ON CONFLICT (branch_id, product_id, variant_id)"
                            " DO UPDATE SET quantity = quantity + excluded.quantity");
    Statement position(db, "UPDATE stores SET last_change = last_change + 1 WHERE id = ?"
                           " RETURNING last_change");
    Statement change(db, "INSERT INTO product_changes (store_id, seq, product_id, branch_id)"
                         " VALUES (?, ?, ?, ?)");
    Statement number(db, "UPDATE stores SET last_sale_number = last_sale_number + 1 WHERE id = ?"
                         " RETURNING last_sale_number");
    Statement sale(db, "INSERT INTO sales (uuid, store_id, branch_id, register_id, cashier_id,"
                       " operation_uuid, sale_number, total_amount, discount_total,"
                       " stock_conflict, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)");
    Statement item(db, "INSERT INTO sale_items (uuid, sale_id, line_uuid, product_id, variant_id,"
                       " quantity, unit_price) VALUES (?, ?, ?, ?, ?, ?, ?)");
    Statement payment(db, "INSERT INTO sale_payments (sale_id, method, amount) VALUES (?, ?, ?)");
    Statement accepted(db, "INSERT INTO accepted_operations (uuid, store_id, type, sale_id,"
                           " accepted_at, occurred_at) VALUES (?, ?, 'sale', ?, ?, ?)");
    const double ms = medianMs(runs, [&] {
        for (const PlannedSale& planned : sales) {
            const QString operation = newUuid();
            begin.run();
            seen.run(operation);
            qint64 total = 0;
            for (const Line& line : planned) {
                moveStock.run(branch, products[line.product], -line.quantity);
                change.run(store, position.run(store), products[line.product], branch);
                total += line.quantity * line.unitPrice;
            }
            const qint64 saleNumber = number.run(store);
            sale.run(newUuid(), store, branch, register_, nullptr, operation,
                     QStringLiteral("V-%1").arg(saleNumber, 6, 10, QLatin1Char('0')), total, now());
            const qint64 saleId = sqlite3_last_insert_rowid(db);
            for (const Line& line : planned)
                item.run(newUuid(), saleId, newUuid(), products[line.product], nullptr,
                         line.quantity, line.unitPrice);
            payment.run(saleId, QStringLiteral("CASH"), total);
            accepted.run(operation, store, saleId, now(), now());
            commit.run();
        }
    });
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QList<PlannedSale> sales = plannedSales(150);
    const double httpMs = httpUploadMs(folder, sales);
    const double sqliteMs = directSqliteMs(folder, sales);
    report("POST of 1,000 sales, over HTTP", httpMs, "the same rows straight into SQLite",
           sqliteMs);
    std::printf("%-48s %10.0f ops/s   baseline %-34s %10.0f ops/s\n", "sales accepted per second",
                saleCount / (httpMs / 1000), "rows of a sale written per second",
                saleCount / (sqliteMs / 1000));
    return 0;
}
