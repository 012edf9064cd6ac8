// The web admin's costs at shop scale, each beside a baseline measured in the same run,
// on SQLite files written durably (synchronous=FULL), as the back office runs:
//  - importing a catalogue file of N products (KAVENORI_BENCH_PRODUCTS, 100,000 unless
//    set; every twentieth sold by two variants), against inserting the same rows raw in
//    one transaction with prepared statements;
//  - a catalogue page of the admin (search, count, a page of 50) over HTTP at N products,
//    against the same search as bare SQL;
//  - the closing report of a register's day of 10,000 sales (KAVENORI_BENCH_SALES) over
//    HTTP, against the same sums as bare SQL.
// The page timings are taken at the client on loopback, so they hold the server's time.

#include "admin_client.h"
#include "bench_util.h"

#include "backoffice/back_office.h"
#include "backoffice/back_office_server.h"
#include "backoffice/catalogue/catalogue_import.h"
#include "backoffice/catalogue/product_keys.h"

#include <QCoreApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

using namespace kavenori::backoffice;
using namespace kavenori::bench;
using kavenori::backoffice::testing::AdminClient;

namespace {

// Rounds of the import comparison. Each round fills whole new databases, while a page run
// (pageRuns) only asks again for a page that is already there.
constexpr int rounds = 3;
constexpr int pageRuns = 9;

// One line of the catalogue file. An empty parentSku marks a product; a filled one marks a variant
// of the product with that sku, and the variant's row must come after its product's and before the
// next product's, since insertRaw attaches it to the last product it inserted.
struct Row {
    QString sku, titleFr, titleAr, titleEn, barcode, parentSku, size;
    qint64 price = 0;
    qint64 stock = 0;
};

// Builds the rows from the index alone, so every call with the same count gives the same
// catalogue. Product 20, for instance, is P-000020 at price 120 with barcode 6130000000020,
// followed by its variants P-000020-S and P-000020-M. 100,000 products make 110,000 rows.
QList<Row> catalogueRows(int products) {
    QList<Row> rows;
    for (int i = 0; i < products; ++i) {
        const QString sku = QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
        const bool variable = i % 20 == 0;
        // Prices run from 100 to 999. A product with variants has no stock of its own: its two
        // variants hold 7 each.
        rows.append({sku, QStringLiteral("Thé vert à la menthe n°%1").arg(i),
                     QStringLiteral("شاي أخضر بالنعناع رقم %1").arg(i),
                     QStringLiteral("Mint green tea no. %1").arg(i),
                     QStringLiteral("613%1").arg(i, 10, 10, QLatin1Char('0')), QString(), QString(),
                     100 + i % 900, variable ? 0 : i % 50});
        if (variable)
            for (const QString& size : {QStringLiteral("S"), QStringLiteral("M")})
                rows.append({sku + u'-' + size, QString(), QString(), QString(), QString(), sku,
                             size, 0, 7});
    }
    return rows;
}

// Writes the rows as semicolon-separated text with CRLF line ends. Nothing is quoted or escaped,
// so no field may hold a semicolon, a quote or a line break; the generated titles and skus hold
// none. A variant leaves its price empty, as in "P-000020-S;;;;;;7;P-000020;S".
QByteArray csvOf(const QList<Row>& rows) {
    // The three leading bytes are the UTF-8 byte order mark. A hex escape takes in every hex digit
    // that follows it, so the text right after \xBF must not start with a digit or a letter from a
    // to f; the s of sku ends it.
    QByteArray file = "\xEF\xBB\xBFsku;barcode;titleFr;titleAr;titleEn;price;stockQuantity;"
                      "parentSku;size\r\n";
    for (const Row& row : rows)
        file += QStringLiteral("%1;%2;%3;%4;%5;%6;%7;%8;%9\r\n")
                    .arg(row.sku, row.barcode, row.titleFr, row.titleAr, row.titleEn,
                         row.parentSku.isEmpty() ? QString::number(row.price) : QString(),
                         QString::number(row.stock), row.parentSku, row.size)
                    .toUtf8();
    return file;
}

// A fresh back office's database on a file, with a store and a branch.
struct FreshOffice {
    // Any failure to open the database ends the program. The store must exist before the branch,
    // which is created under the store's row id; the uuids are kept beside the row ids because the
    // HTTP calls name stores and branches by uuid and the raw SQL by id.
    FreshOffice() {
        path = folder.filePath(QStringLiteral("office.sqlite"));
        office = std::make_unique<BackOffice>(ServerOptions::inProcess(path));
        QString problem;
        if (!office->database.open(path, &problem))
            qFatal("%s", qPrintable(problem));
        storeUuid = office->accounts.createStore(QStringLiteral("Boutique"));
        store = *office->accounts.storeId(storeUuid);
        BranchDraft draft;
        draft.name = QStringLiteral("Alger");
        draft.code = QStringLiteral("ALG");
        branchUuid = office->branches.create(store, draft);
        branch = *office->branches.branchId(branchUuid);
    }

    // Declared first and so destroyed last: the office lets go of its database before the folder
    // that holds the file is removed.
    QTemporaryDir folder;
    QString path, storeUuid, branchUuid;
    std::unique_ptr<BackOffice> office;
    qint64 store = 0, branch = 0;
};

// The rows inserted as they stand: products, variants and stock, prepared statements, one
// transaction; the derived columns (keys, search text) computed beforehand.
void insertRaw(FreshOffice& target, const QList<Row>& rows, const QStringList& searchTexts) {
    const Database& database = target.office->database;
    const QString now = QStringLiteral("2026-12-16T08:00:00.000Z");
    // One transaction around every row. Outside it SQLite would commit each insert by itself, with
    // a sync to disk each time, and the baseline would measure those syncs instead of the inserts.
    Database::Transaction transaction(database);
    // Row id of the latest product inserted, which the variant rows below it use as their parent.
    qint64 product = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (row.parentSku.isEmpty()) {
            // The product's type is found by looking one row ahead: it is variable when the next
            // row names a parent. The bound check keeps the last row from reading past the end of
            // the list. searchTexts is read by the same index, so it must be as long as rows.
            product = database.insert(
                QStringLiteral("INSERT INTO products (uuid, store_id, title_fr, title_ar, title_en,"
                               " sku, barcode, price, product_type, updated_at, search_text,"
                               " sku_key, barcode_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                               " ?)"),
                {QUuid::createUuid().toString(QUuid::WithoutBraces), target.store, row.titleFr,
                 row.titleAr, row.titleEn, row.sku, row.barcode, row.price,
                 i + 1 < rows.size() && !rows[i + 1].parentSku.isEmpty()
                     ? QStringLiteral("variable")
                     : QStringLiteral("simple"),
                 now, searchTexts[i], row.sku.toLower(), row.barcode});
            // Stock held by the product itself is kept under variant id 0; a variant's stock goes
            // under the variant's own id further down.
            database.change(QStringLiteral("INSERT INTO stock (branch_id, product_id, variant_id,"
                                           " quantity) VALUES (?, ?, 0, ?)"),
                            {target.branch, product, row.stock});
            continue;
        }
        const qint64 variant = database.insert(
            QStringLiteral(
                "INSERT INTO variants (uuid, product_id, sku, barcode, size, color,"
                " price, sku_key, barcode_key) VALUES (?, ?, ?, '', ?, '', NULL, ?, '')"),
            {QUuid::createUuid().toString(QUuid::WithoutBraces), product, row.sku, row.size,
             row.sku.toLower()});
        database.change(QStringLiteral("INSERT INTO stock (branch_id, product_id, variant_id,"
                                       " quantity) VALUES (?, ?, ?, ?)"),
                        {target.branch, product, variant, row.stock});
    }
    transaction.commit();
}

// Gives one text for each row, variants included, so that its indexes match those of rows even
// though insertRaw reads only the products' texts. It is called before the timing starts, which
// keeps this work out of the baseline.
QStringList searchTextsOf(const QList<Row>& rows) {
    QStringList texts;
    for (const Row& row : rows)
        texts.append(searchTextOf({row.titleFr, row.titleAr, row.titleEn, row.sku, row.barcode}));
    return texts;
}

// The median of pageRuns fetches of one page. Any status other than 200 ends the program, so a
// quick error page can't pass for a fast one.
double pageMs(AdminClient& client, const QString& path) {
    return medianMs(pageRuns, [&] {
        if (client.get(path).status != 200)
            qFatal("%s was not answered 200", qPrintable(path));
    });
}

// Starts the request and returns at once. The reply must go to answerOf, which waits for it and
// disposes of it. An empty token leaves out the Authorization header, as the login needs.
QNetworkReply* post(QNetworkAccessManager& network, const QString& url, const QByteArray& token,
                    const QJsonObject& body) {
    // The braces matter: with parentheses this line would declare a function taking a QUrl named
    // url.
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    return network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Blocks until the reply is finished, for ten minutes at the most. The HTTP status is not looked
// at: a body that is not a JSON object comes back as an empty object, and the caller then finds
// its values missing.
QJsonObject answerOf(QNetworkReply* reply) {
    // The spy is made before isFinished is asked, so a reply that finishes later is caught by the
    // wait, and one already finished skips it.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(600000))
        qFatal("no answer");
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

// Turns seconds after 08:00 into a time of that day, with no zone: second 3661 gives 09:01:01.000.
// The second must stay below 57,600, where the hour would reach 24; with a sale every three
// seconds that allows 19,199 sales.
QString registerTime(const QString& day, int second) {
    return QStringLiteral("%1T%2:%3:%4.000")
        .arg(day)
        .arg(8 + second / 3600, 2, 10, QLatin1Char('0'))
        .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(second % 60, 2, 10, QLatin1Char('0'));
}

// Uploads a cash session of `sales` sales (every third paid by card, every other in cash)
// for the branch's register, the way registers send them.
void uploadDay(BackOfficeServer& server, const FreshOffice& seeded, const QString& email,
               const QString& password, const QString& day, int sales) {
    QNetworkAccessManager network;
    const QString api = server.baseUrl();
    const QByteArray token =
        answerOf(post(network, api + QStringLiteral("/auth/login"), {},
                      {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}))
            .value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("accessToken"))
            .toString()
            .toUtf8();
    const QString registerUuid = server.registerOf(seeded.branchUuid);
    // One product is enough, as every sale of the day sells the same one. It is read straight from
    // the database, which must therefore hold a product already.
    const QString product =
        seeded.office->database.scalar(QStringLiteral("SELECT uuid FROM products LIMIT 1"))
            ->toString();
    // Ties the session's opening to its close, which travel in different uploads when the day is
    // long.
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Wraps a payload in the fields that every operation carries, under a new uuid of its own.
    // Only the type, the payload and the time differ from one call to the next.
    const auto operation = [&](const QString& type, const QJsonObject& payload, int second) {
        return QJsonObject{
            {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("storeUuid"), seeded.storeUuid},
            {QStringLiteral("type"), type},
            {QStringLiteral("branchUuid"), seeded.branchUuid},
            {QStringLiteral("registerUuid"), registerUuid},
            {QStringLiteral("cashierUuid"), QJsonValue::Null},
            {QStringLiteral("occurredAt"), registerTime(day, second)},
            {QStringLiteral("payload"), payload}};
    };
    // The session is opened at second 0, as the first operation of the first upload, so it comes
    // ahead of every sale.
    QJsonArray batch{operation(
        QStringLiteral("session_open"),
        {{QStringLiteral("sessionUuid"), session}, {QStringLiteral("openingCash"), 5000}}, 0)};
    const QString url = api + QStringLiteral("/pos/operations?storeUuid=") + seeded.storeUuid;
    for (int i = 0; i < sales; ++i) {
        const QString method = i % 3 == 0 ? QStringLiteral("BANK_CARD") : QStringLiteral("CASH");
        // One unit at 100 to 149 with no discount, so the payment equals the line's price. Sale i
        // happens at second 1 + 3i: of 10,000 sales the last falls at 16:19:58 and the close at
        // 16:20:02.
        batch.append(
            operation(QStringLiteral("sale"),
                      {{QStringLiteral("items"),
                        QJsonArray{QJsonObject{{QStringLiteral("lineUuid"),
                                                QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                               {QStringLiteral("productUuid"), product},
                                               {QStringLiteral("quantity"), 1},
                                               {QStringLiteral("unitPrice"), 100 + i % 50}}}},
                       {QStringLiteral("payments"),
                        QJsonArray{QJsonObject{{QStringLiteral("method"), method},
                                               {QStringLiteral("amount"), 100 + i % 50}}}},
                       {QStringLiteral("discountTotal"), 0}},
                      1 + i * 3));
        // Sends a batch at 500 operations, or at the last sale whatever its size. The opening
        // counts too, so 10,000 sales go as 499, then 19 times 500, then the last one with the
        // close: 21 uploads. The close is added after the size is checked and can bring a batch to
        // 501.
        if (batch.size() == 500 || i + 1 == sales) {
            if (i + 1 == sales)
                batch.append(operation(QStringLiteral("session_close"),
                                       {{QStringLiteral("sessionUuid"), session},
                                        {QStringLiteral("countedCash"), 5000}},
                                       2 + sales * 3));
            const QJsonArray results =
                answerOf(post(network, url, token, {{QStringLiteral("operations"), batch}}))
                    .value(QStringLiteral("data"))
                    .toObject()
                    .value(QStringLiteral("results"))
                    .toArray();
            // A refused sale would leave the report with less to add up than the day that was
            // printed, so the first one ends the program and shows its result.
            for (const QJsonValue& result : results)
                if (result.toObject().value(QStringLiteral("status")).toString() != u"accepted")
                    qFatal("an operation was refused: %s",
                           QJsonDocument(result.toObject()).toJson().constData());
            batch = {};
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int products = benchProductCount();
    // An unset variable, one that is not a number, and a count of zero or less all give 10,000.
    const int sales = [] {
        bool ok = false;
        const int count = qEnvironmentVariableIntValue("KAVENORI_BENCH_SALES", &ok);
        return ok && count > 0 ? count : 10000;
    }();
    std::printf("%d products (%d lines), a day of %d sales\n", products,
                int(catalogueRows(products).size()), sales);

    // 1. The import against raw inserts of the same rows.
    const QList<Row> rows = catalogueRows(products);
    // The file and the search texts are made once, ahead of the rounds, so neither side is timed
    // while building its input.
    const QByteArray file = csvOf(rows);
    const QStringList searchTexts = searchTextsOf(rows);
    std::unique_ptr<FreshOffice> target;
    std::unique_ptr<FreshOffice> imported;
    // Takes the two timed sides, then the preparation. Both sides use target, and the import moves
    // it away, so a new office must be made before each side; insertRaw would otherwise meet a
    // null pointer.
    const Medians import = interleavedMs(
        rounds,
        [&] {
            const ImportReport report =
                importCatalogue(target->office->database, target->office->feed,
                                target->office->stock, {target->store, target->branch}, file);
            if (!report.problems.isEmpty() || report.counts.productsCreated != products)
                qFatal("the import did not create every product");
            // Keeps the imported office from being replaced by the next preparation. The one from
            // the last round serves the page and report timings below.
            imported = std::move(target);
        },
        [&] { insertRaw(*target, rows, searchTexts); },
        [&] { target = std::make_unique<FreshOffice>(); });
    report("import of a catalogue file", import.work, "raw insert of the same rows",
           import.baseline);

    // 2. Catalogue pages over HTTP, on the imported catalogue.
    const QString path = imported->path;
    // The server opens the same file as this office, whose own connection stays in use for the
    // bare SQL. As imported is declared before the server, it also outlives it.
    const FreshOffice& seeded = *imported;
    BackOfficeServer server;
    QString problem;
    ServerOptions options = ServerOptions::inProcess(path);
    if (!server.start(options, &problem))
        qFatal("%s", qPrintable(problem));
    const QString user = server.createUser(QStringLiteral("owner@example.dz"),
                                           QStringLiteral("mot-de-passe"), QStringLiteral("Owner"));
    server.addMembership(user, seeded.storeUuid, {});
    // The API's base URL ends in /api/v1 while the admin's pages start from the root, so those
    // seven characters are cut off.
    const QString origin = server.baseUrl().chopped(int(qstrlen("/api/v1")));
    AdminClient client(origin);
    // A sign-in that succeeds is answered by a redirect, 303, and not by 200.
    if (client.signIn(QStringLiteral("owner@example.dz"), QStringLiteral("mot-de-passe")).status !=
        303)
        qFatal("could not sign in to the admin");
    const Database& database = seeded.office->database;
    // Runs the count and the page query for one LIKE pattern. The loop with the empty body is
    // needed: SQLite works out rows as they are stepped through, so leaving them unread would
    // leave out part of the cost.
    const auto rawSearch = [&](const QString& pattern) {
        return medianMs(pageRuns, [&] {
            database.integer(QStringLiteral("SELECT COUNT(*) FROM products WHERE store_id = ? AND"
                                            " deleted = 0 AND search_text LIKE ?"),
                             {seeded.store, pattern});
            Database::Rows page = database.run(
                QStringLiteral("SELECT id, uuid, title_fr, sku, barcode, price FROM products WHERE"
                               " store_id = ? AND deleted = 0 AND search_text LIKE ? ORDER BY id"
                               " DESC LIMIT 50"),
                {seeded.store, pattern});
            while (page.next()) {
            }
        });
    };
    // Rounds up to whole pages of 50: 100,000 products give page 2000, and 101 give page 3.
    const QString lastPage = QString::number((products + 49) / 50);
    // Each entry holds a label, the query string for the admin and the LIKE pattern for the bare
    // SQL; the last two must describe the same search. The Arabic word is percent-encoded in the
    // URL and written as it is in the pattern. The sku search finds products 42100 to 42199, and
    // so none in a catalogue that stops before them.
    const std::pair<const char*, std::pair<QString, QString>> searches[] = {
        {"catalogue page 1, no search", {QString(), QStringLiteral("%")}},
        {"catalogue page, last of all", {QStringLiteral("?page=") + lastPage, QStringLiteral("%")}},
        {"catalogue search \"menthe\" (every product)",
         {QStringLiteral("?q=menthe"), QStringLiteral("%menthe%")}},
        {"catalogue search \"p-0421\" (a sku's start)",
         {QStringLiteral("?q=p-0421"), QStringLiteral("%p-0421%")}},
        {"catalogue search \"شاي\" (Arabic)",
         {QStringLiteral("?q=%D8%B4%D8%A7%D9%8A"), QStringLiteral("%شاي%")}},
        {"catalogue search, no match", {QStringLiteral("?q=zzzz"), QStringLiteral("%zzzz%")}},
    };
    for (const auto& [name, search] : searches)
        report(name, pageMs(client, QStringLiteral("/admin/catalogue") + search.first),
               "bare SQL count and page", rawSearch(search.second));

    // 3. The closing report of a day of sales.
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    // Must come before the report is timed, and on the same day and register, or the report would
    // have no sales to add up.
    uploadDay(server, seeded, QStringLiteral("owner@example.dz"), QStringLiteral("mot-de-passe"),
              day, sales);
    const QString registerUuid = server.registerOf(seeded.branchUuid);
    const double closing = pageMs(
        client, QStringLiteral("/admin/sessions/report?register=%1&day=%2").arg(registerUuid, day));
    const QString next = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    // The baseline does the day's totals and the totals by payment method as two queries, and
    // steps through the second to its end so that its rows are really produced.
    const double rawSums = medianMs(pageRuns, [&] {
        database.run(QStringLiteral("SELECT COUNT(*), SUM(total_amount) FROM sales WHERE"
                                    " register_id = (SELECT id FROM registers LIMIT 1) AND"
                                    " occurred_at >= ? AND occurred_at < ?"),
                     {day, next});
        Database::Rows methods = database.run(
            QStringLiteral("SELECT p.method, SUM(p.amount) FROM sale_payments p JOIN sales s ON"
                           " s.id = p.sale_id WHERE s.occurred_at >= ? AND s.occurred_at < ?"
                           " GROUP BY p.method"),
            {day, next});
        while (methods.next()) {
        }
    });
    report("closing report of a register's day", closing, "bare SQL day sums", rawSums);
    // Stops the server while the office's database and its folder still exist.
    server.stop();
    return 0;
}
