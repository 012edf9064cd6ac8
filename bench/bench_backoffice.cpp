// One POST of 1,000 sale operations to the in-process back office over HTTP (applied
// 50 to a transaction, each in a savepoint of its own), against writing the same rows
// straight into SQLite with the same tables, settings, transactions and savepoints, no
// HTTP. The two sides are taken in turns (A, B, A, B) over catalogues of the demo's
// products and KAVENORI_BENCH_PRODUCTS more (100,000 unless set).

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

// Sets the size of the plan, the number of results HttpSide expects back and the sales per second
// printed at the end.
constexpr int saleCount = 1000;
// Used by the direct side alone, where it makes 20 commits of 1,000 sales. If the back office
// applied uploads in groups of another size, this would have to follow, as the number of commits
// weighs heavily on the time.
constexpr int salesPerTransaction = 50; // as the back office applies an upload
constexpr int runs = 5;

// A line names its product by position, not by id, so that one plan serves both sides: HttpSide
// looks the position up in a list of uuids and DirectSide in a list of row ids.
struct Line {
    int product; // index into the simple products
    qint64 quantity;
    qint64 unitPrice;
};

using PlannedSale = QList<Line>;

// One to three lines each, over the catalogue's simple products.
QList<PlannedSale> plannedSales(int productCount) {
    // Everything is worked out from s and l, with no random numbers, so each run sells the same
    // things. productCount must be above zero, as it divides.
    QList<PlannedSale> sales;
    for (int s = 0; s < saleCount; ++s) {
        PlannedSale sale;
        // Sales have one, two and three lines in turn, 1,999 lines in all. Sale 4 has two: one
        // unit of product 28 at 140, then two of product 41 at 150, given a catalogue of more than
        // 41 products. The position before the remainder never passes 7,012, however large the
        // catalogue.
        for (int l = 0; l <= s % 3; ++l)
            sale.append(
                {(s * 7 + l * 13) % productCount, 1 + (s + l) % 4, 100 + 10 * ((s + l) % 50)});
        sales.append(sale);
    }
    return sales;
}

// QUuid writes braces around its text unless told not to.
QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Local time with milliseconds and no zone, read anew at each call.
QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Ends the program with status 1, so that a failed step can't lead to printed figures. Being
// noreturn, it lets callers go on without a branch for the failure.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_backoffice: %s\n", what);
    std::exit(1);
}

// One blocking request: a POST when there is a body, a GET when the pointer is null. It returns
// the answer's "data" object, which is empty if the answer has none. A network failure or an HTTP
// error status makes the reply report an error, and the program ends.
QJsonObject exchange(QNetworkAccessManager& network, const QString& url, const QString& token,
                     const QJsonObject* body = nullptr) {
    // Braces again keep this a variable; parentheses would make it the declaration of a function.
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    QNetworkReply* reply =
        body ? network.post(request, QJsonDocument(*body).toJson(QJsonDocument::Compact))
             : network.get(request);
    // The reply finishes only while events are handled, so connecting before exec is early enough
    // to catch its signal.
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
    // What a sale sent over HTTP has to name: the access token for the header, and the uuids of
    // the store, branch, register and products.
    QString token, storeUuid, branchUuid, registerUuid;
    QStringList products;
};

// The order counts: the demo seed creates the account and the store, the products are added to
// that store, and only then can the login, the branches and the bootstrap be asked for. The
// password is a new uuid at each start and is used just for this login.
Shop openShop(BackOfficeServer& server, QNetworkAccessManager& network, int products) {
    const QString email = QStringLiteral("bench@example.dz");
    const QString password = newUuid();
    Shop shop;
    shop.storeUuid = server.seedDemo(email, password).storeUuid;
    server.seedProducts(shop.storeUuid, products);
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
    // Keeps the simple products alone, since the planned lines name a product and no variant. The
    // direct side filters its own list in the same way.
    for (const QJsonValue& product : bootstrap.value(QStringLiteral("products")).toArray())
        if (product.toObject().value(QStringLiteral("productType")).toString() == u"simple")
            shop.products.append(product.toObject().value(QStringLiteral("uuid")).toString());
    return shop;
}

// Turns the plan into upload operations. Every call makes new uuids for the operations and their
// lines, so that no run repeats an operation which an earlier run has already had accepted.
QJsonArray saleOperations(const Shop& shop, const QList<PlannedSale>& sales) {
    QJsonArray operations;
    for (const PlannedSale& sale : sales) {
        QJsonArray items;
        // Summed over the lines so that the single cash payment covers the sale exactly, the
        // discount being 0. Sale 4 comes to 1 × 140 + 2 × 150 = 440.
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

// The HTTP side: a back office with its own database, and a body of new sales
// made before each run.
class HttpSide {
public:
    // Starts the server on a database file of its own and fetches the shop once, so the seeding,
    // the login and the bootstrap stay outside the timed runs.
    HttpSide(const QTemporaryDir& folder, int products) {
        if (!_server.start(ServerOptions::inProcess(folder.filePath(QStringLiteral("http.sqlite"))),
                           &_error))
            fail(qPrintable(_error));
        _shop = openShop(_server, _network, products);
        _url = _server.baseUrl() + QStringLiteral("/pos/operations?storeUuid=") + _shop.storeUuid;
    }

    qsizetype productCount() const { return _shop.products.size(); }

    // Builds the body ahead of the timed part and must be called before each run; otherwise run
    // would post the previous body again, with its old uuids.
    void prepare(const QList<PlannedSale>& sales) {
        _body = {{QStringLiteral("operations"), saleOperations(_shop, sales)}};
    }

    // The timed part: writing the body as JSON, the round trip, and reading the answer. It needs
    // one result for each sale, with the last one accepted, or the program ends.
    void run() {
        const QJsonArray results = exchange(_network, _url, _shop.token, &_body)
                                       .value(QStringLiteral("results"))
                                       .toArray();
        if (results.size() != saleCount ||
            results.last().toObject().value(QStringLiteral("status")).toString() != u"accepted")
            fail("the back office did not accept every sale");
    }

private:
    BackOfficeServer _server;
    QString _error;
    QNetworkAccessManager _network;
    Shop _shop;
    QString _url;
    QJsonObject _body;
};

// A prepared statement that binds its values in order and runs to completion.
class Statement {
public:
    // Compiles the SQL once, so that a run costs only binding and stepping. The handle belongs to
    // this object, which is why it can't be copied: two copies would both finalize it.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    template <typename... Values> sqlite3_int64 run(const Values&... values) {
        // The fold over the comma operator goes from left to right, so the first argument goes to
        // parameter 1, the second to parameter 2 and so on. Arguments must be given in the order
        // of the question marks.
        int index = 0;
        (bind(++index, values), ...);
        // A single step is enough, even for the UPDATE statements with RETURNING: SQLite makes all
        // their changes before it hands out the first row.
        const int status = sqlite3_step(_statement);
        if (status != SQLITE_DONE && status != SQLITE_ROW)
            fail(sqlite3_errmsg(sqlite3_db_handle(_statement)));
        // The column has to be read before the reset, which discards the row. A statement that
        // gives no row returns 0, as does a lookup that finds nothing.
        const sqlite3_int64 first = status == SQLITE_ROW ? sqlite3_column_int64(_statement, 0) : 0;
        // Makes the statement ready for its next run and ends its hold on the current row.
        sqlite3_reset(_statement);
        return first;
    }

private:
    void bind(int index, qint64 value) { sqlite3_bind_int64(_statement, index, value); }
    void bind(int index, int value) { sqlite3_bind_int64(_statement, index, value); }
    void bind(int index, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text. The byte array is gone when bind returns,
        // which is before the statement is stepped.
        sqlite3_bind_text(_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::nullptr_t) { sqlite3_bind_null(_statement, index); }

    sqlite3_stmt* _statement = nullptr;
};

// The direct side: the rows one accepted sale leaves, as the back office writes
// them, in a database of the same schema and data.
class DirectSide {
public:
    DirectSide(const QTemporaryDir& folder, int products) {
        const QString path = folder.filePath(QStringLiteral("direct.sqlite"));
        {
            // The same schema and data, then the server steps aside.
            BackOfficeServer server;
            QString error;
            if (!server.start(ServerOptions::inProcess(path), &error))
                fail(qPrintable(error));
            server.seedProducts(
                server.seedDemo(QStringLiteral("bench@example.dz"), newUuid()).storeUuid, products);
        }
        // Opened only after the block above has destroyed the server.
        if (sqlite3_open(path.toUtf8().constData(), &_db) != SQLITE_OK)
            fail("cannot open the direct database");
        // WAL mode stays with the file, but synchronous and foreign_keys belong to a connection,
        // so this one has to set them itself. SQLite ignores a change of foreign_keys inside a
        // transaction, so this comes before any begins.
        sqlite3_exec(_db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON",
                     nullptr, nullptr, nullptr);
        // These lookups run once: each temporary statement is finalized at the end of its line.
        _store = Statement(_db, "SELECT id FROM stores").run();
        _branch = Statement(_db, "SELECT MIN(id) FROM branches").run();
        _register = Statement(_db, "SELECT id FROM registers WHERE branch_id = ?").run(_branch);
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(_db, "SELECT id FROM products WHERE product_type = 'simple' ORDER BY id",
                           -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW)
            _products.append(sqlite3_column_int64(rows, 0));
        sqlite3_finalize(rows);
        // Prepared last, as the statements need an open connection with its tables in place. That
        // is also why they sit behind a pointer and are not plain members.
        _statements = std::make_unique<Statements>(_db);
    }
    ~DirectSide() {
        // The statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized statements, and would leave it open.
        _statements.reset();
        sqlite3_close(_db);
    }
    DirectSide(const DirectSide&) = delete;
    DirectSide& operator=(const DirectSide&) = delete;

    qsizetype productCount() const { return _products.size(); }

    void run(const QList<PlannedSale>& sales) {
        Statements& s = *_statements;
        for (qsizetype i = 0; i < sales.size(); ++i) {
            const PlannedSale& planned = sales.at(i);
            // Opens a transaction at sales 0, 50, 100 and so on; the commit at the bottom of the
            // loop closes it at 49, 99 and so on, or at the last sale. A plan of 120 would be
            // written as 50, 50 and 20.
            if (i % salesPerTransaction == 0)
                s.begin.run();
            const QString operation = newUuid();
            s.savepoint.run();
            // The uuid is new, so this finds nothing and its answer is dropped; it is run for the
            // cost of the lookup.
            s.seen.run(operation);
            qint64 total = 0;
            for (const Line& line : planned) {
                // The quantity is negative because a sale takes stock away: 7 in stock less 2 sold
                // leaves 5. With no row yet for that branch and product, the insert starts one at
                // -2.
                s.moveStock.run(_branch, _products[line.product], -line.quantity);
                // The inner call raises the store's change counter and returns the new value,
                // which becomes the seq of the row being inserted. Each line of a sale thus takes
                // a position of its own.
                s.change.run(_store, s.position.run(_store), _products[line.product], _branch);
                total += line.quantity * line.unitPrice;
            }
            // Raises the store's counter and returns the new number, padded below to six digits:
            // 42 becomes V-000042.
            const qint64 saleNumber = s.number.run(_store);
            s.sale.run(newUuid(), _store, _branch, _register, nullptr, operation,
                       QStringLiteral("V-%1").arg(saleNumber, 6, 10, QLatin1Char('0')), total,
                       now());
            // Must be read right after the sale is inserted, as the inserts of items and the
            // payment change the connection's last row id. It is also why the items wait for a
            // second loop.
            const qint64 saleId = sqlite3_last_insert_rowid(_db);
            for (const Line& line : planned)
                s.item.run(newUuid(), saleId, newUuid(), _products[line.product], nullptr,
                           line.quantity, line.unitPrice);
            s.payment.run(saleId, QStringLiteral("CASH"), total);
            s.accepted.run(operation, _store, saleId, now(), now());
            // Ends this sale's savepoint. Its rows become durable only with the commit of the
            // transaction around it.
            s.release.run();
            if (i % salesPerTransaction == salesPerTransaction - 1 || i == sales.size() - 1)
                s.commit.run();
        }
    }

private:
    // The columns in each INSERT fix the order in which run must be given its values. The one for
    // sales has eleven columns but nine parameters, as discount_total and stock_conflict are
    // written as 0 in the SQL. BEGIN IMMEDIATE takes the write lock at once instead of at the
    // first write.
    struct Statements {
        explicit Statements(sqlite3* db)
            : begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT"),
              savepoint(db, "SAVEPOINT operation"), release(db, "RELEASE operation"),
              seen(db, "SELECT store_id FROM accepted_operations WHERE uuid = ?"),
              moveStock(db, "INSERT INTO stock (branch_id, product_id, variant_id, quantity)"
                            " VALUES (?, ?, 0, ?) ON CONFLICT (branch_id, product_id, variant_id)"
                            " DO UPDATE SET quantity = quantity + excluded.quantity"),
              position(db, "UPDATE stores SET last_change = last_change + 1 WHERE id = ?"
                           " RETURNING last_change"),
              change(db, "INSERT INTO product_changes (store_id, seq, product_id, branch_id)"
                         " VALUES (?, ?, ?, ?)"),
              number(db, "UPDATE stores SET last_sale_number = last_sale_number + 1 WHERE id = ?"
                         " RETURNING last_sale_number"),
              sale(db, "INSERT INTO sales (uuid, store_id, branch_id, register_id, cashier_id,"
                       " operation_uuid, sale_number, total_amount, discount_total,"
                       " stock_conflict, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)"),
              item(db, "INSERT INTO sale_items (uuid, sale_id, line_uuid, product_id, variant_id,"
                       " quantity, unit_price) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              payment(db, "INSERT INTO sale_payments (sale_id, method, amount) VALUES (?, ?, ?)"),
              accepted(db, "INSERT INTO accepted_operations (uuid, store_id, type, sale_id,"
                           " accepted_at, occurred_at) VALUES (?, ?, 'sale', ?, ?, ?)") {}
        Statement begin, commit, savepoint, release, seen, moveStock, position, change, number,
            sale, item, payment, accepted;
    };

    // Opened by the constructor and closed by the destructor; every statement below borrows it.
    sqlite3* _db = nullptr;
    qint64 _store = 0, _branch = 0, _register = 0;
    QList<qint64> _products;
    std::unique_ptr<Statements> _statements;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // Declared before both sides, so the folder is removed after they have closed their databases.
    QTemporaryDir folder;
    const int products = benchProductCount();
    HttpSide http(folder, products);
    DirectSide direct(folder, products);
    // Sales over the whole catalogue, the same on both sides.
    const QList<PlannedSale> sales =
        plannedSales(int(std::min(http.productCount(), direct.productCount())));
    // Only the HTTP side needs preparing. The direct side makes its uuids and times while it runs,
    // so they are part of its figure.
    const Medians medians = interleavedMs(
        runs, [&] { http.run(); }, [&] { direct.run(sales); }, [&] { http.prepare(sales); });
    std::printf("catalogue: the demo's products and %d more\n", products);
    report("POST of 1,000 sales, over HTTP", medians.work, "the same rows straight into SQLite",
           medians.baseline);
    // The medians are in milliseconds, so they are divided by 1,000 first: 1,000 sales in 250 ms
    // are 4,000 a second.
    std::printf("%-48s %10.0f ops/s   baseline %-34s %10.0f ops/s\n", "sales accepted per second",
                saleCount / (medians.work / 1000), "rows of a sale written per second",
                saleCount / (medians.baseline / 1000));
    return 0;
}
