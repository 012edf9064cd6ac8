// Two back-office processes on one PostgreSQL database take the same operations at
// once, as two servers of a chain behind a load balancer would: every operation is
// stored once, and stock and sale numbers come out right.

#include "backoffice_fixture.h"
#include "postgres_databases.h"

#include "support/backoffice_process.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace kavenori::backoffice::testing;
using kavenori::testing::BackOfficeProcess;

namespace {

// Must be a multiple of batchSize: the batching loop reads batchSize sales at a step without
// checking the end of the list, so with 450 sales the last batch would run past it.
constexpr int saleCount = 400;
constexpr int batchSize = 100;
// Sale i goes to product i % 5, so 400 sales put 80 on each product and both processes keep
// changing the same few stock figures.
constexpr int productCount = 5;

QString freshUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Status stays 0 when no HTTP answer came. An answer that is not JSON, or has no "data" object,
// leaves data empty, so lookups in it give empty strings rather than fail.
struct Reply {
    int status = 0;
    QJsonObject data;
};

// A null body means GET, otherwise the object is posted. It is serialised before the call returns,
// so the caller's object may go out of scope while the request is under way. The reply has to be
// handed to finished(), which disposes of it.
QNetworkReply* send(QNetworkAccessManager& network, const QString& url, const QString& token,
                    const QJsonObject* body) {
    // Braces, because QNetworkRequest request(QUrl(url)) would declare a function.
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    return body ? network.post(request, QJsonDocument(*body).toJson(QJsonDocument::Compact))
                : network.get(request);
}

// Waits by running the event loop, so the other requests in flight advance meanwhile. A reply that
// has already finished will not emit its signal again, hence the check first. After a timeout the
// status reads 0 and the caller's comparison fails. The reply must not be used after this call.
Reply finished(QNetworkReply* reply) {
    if (!reply->isFinished())
        QSignalSpy(reply, &QNetworkReply::finished).wait(120000);
    Reply answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 QJsonDocument::fromJson(reply->readAll())
                     .object()
                     .value(QStringLiteral("data"))
                     .toObject()};
    reply->deleteLater();
    return answer;
}

} // namespace

class TestBackofficeProcesses : public QObject {
    Q_OBJECT

private slots:
    // The first process fills the database, the second joins it, and both receive the same 400
    // sales. The answers are then tallied per sale, and the stock is compared with what was there
    // before the uploads.
    void twoProcessesTakingTheSameOperationsStoreEachOnce() {
        if (!postgresForTests())
            QSKIP("Needs the PostgreSQL server of with-postgres.sh");
        const QString database = newPostgresDatabase();
        QVERIFY(!database.isEmpty());
        const QString email = QStringLiteral("chaine@example.dz");
        const QString password = freshUuid();
        // Both processes get these options, so they open the same database; that is the one thing
        // they share.
        const QStringList options{QStringLiteral("--db"), database,
                                  QStringLiteral("--password-iterations"), QStringLiteral("1000")};
        // The demo data is asked of this process alone, and the second is started once this one is
        // listening, so the two do not start up together on an empty database.
        BackOfficeProcess first(QStringLiteral(BACKOFFICE_PROGRAM),
                                options + QStringList{QStringLiteral("--seed-demo"),
                                                      QStringLiteral("--demo-email"), email,
                                                      QStringLiteral("--demo-password"), password});
        QVERIFY(first.waitUntilListening(60000));
        const QString firstUrl = first.baseUrl();
        BackOfficeProcess second(QStringLiteral(BACKOFFICE_PROGRAM), options);
        QVERIFY(second.waitUntilListening(60000));
        const QString secondUrl = second.baseUrl();

        QNetworkAccessManager network;
        const QJsonObject credentials{{QStringLiteral("email"), email},
                                      {QStringLiteral("password"), password}};
        // Signing in at the second process with the account the first was told to create, then
        // using the token at the first, requires both to recognise the same accounts and tokens.
        const Reply signedIn =
            finished(send(network, secondUrl + QStringLiteral("/auth/login"), {}, &credentials));
        QCOMPARE(signedIn.status, 200);
        const QString token = signedIn.data.value(QStringLiteral("accessToken")).toString();
        const QString store = signedIn.data.value(QStringLiteral("user"))
                                  .toObject()
                                  .value(QStringLiteral("stores"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("uuid"))
                                  .toString();
        const QString query = QStringLiteral("?storeUuid=") + store;
        const QString branch =
            finished(
                send(network, firstUrl + QStringLiteral("/pos/branches") + query, token, nullptr))
                .data.value(QStringLiteral("branches"))
                .toArray()
                .at(0)
                .toObject()
                .value(QStringLiteral("uuid"))
                .toString();
        const QString bootstrapUrl =
            QStringLiteral("/pos/bootstrap") + query + QStringLiteral("&branchUuid=") + branch;
        // Taken before the uploads: it supplies the register for the sales, the stock they are
        // subtracted from, and the cursor from which the changes are pulled at the end.
        const Reply before = finished(send(network, firstUrl + bootstrapUrl, token, nullptr));
        const QString registerUuid = before.data.value(QStringLiteral("register"))
                                         .toObject()
                                         .value(QStringLiteral("uuid"))
                                         .toString();
        QHash<QString, qint64> stock;
        QStringList products;
        for (const QJsonValue& value : before.data.value(QStringLiteral("products")).toArray()) {
            const QJsonObject product = value.toObject();
            // Keeps the first five simple products; once the list is full, the remaining ones are
            // passed over.
            if (product.value(QStringLiteral("productType")).toString() != u"simple" ||
                products.size() == productCount)
                continue;
            products.append(product.value(QStringLiteral("uuid")).toString());
            stock[products.last()] = product.value(QStringLiteral("stockQuantity")).toInteger();
        }
        // The sales below index this list with i % productCount, so a shorter list must stop the
        // test here.
        QCOMPARE(products.size(), productCount);

        // The same sales, in batches, sent to both processes at the same moment.
        QJsonArray sales;
        QHash<QString, qint64> sold;
        for (int i = 0; i < saleCount; ++i) {
            const QString product = products[i % productCount];
            // Quantities run 1, 2, 3, 1 and so on. Sale 7 goes to product 7 % 5 = 2 with quantity
            // 1 + 7 % 3 = 2, and its payment is 2 * 100 = 200, the same as its line total.
            const qint64 quantity = 1 + i % 3;
            sold[product] += quantity;
            // The uuids are drawn once, here. Both processes receive this same object, so the
            // sale's uuid is what lets them recognise it as one operation.
            sales.append(QJsonObject{
                {QStringLiteral("storeUuid"), store},
                {QStringLiteral("uuid"), freshUuid()},
                {QStringLiteral("type"), QStringLiteral("sale")},
                {QStringLiteral("branchUuid"), branch},
                {QStringLiteral("registerUuid"), registerUuid},
                {QStringLiteral("cashierUuid"), QJsonValue::Null},
                {QStringLiteral("occurredAt"), registerTimestamp(QDateTime::currentDateTime())},
                {QStringLiteral("payload"),
                 QJsonObject{
                     {QStringLiteral("items"),
                      QJsonArray{QJsonObject{{QStringLiteral("lineUuid"), freshUuid()},
                                             {QStringLiteral("productUuid"), product},
                                             {QStringLiteral("quantity"), quantity},
                                             {QStringLiteral("unitPrice"), 100}}}},
                     {QStringLiteral("payments"),
                      QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("CASH")},
                                             {QStringLiteral("amount"), quantity * 100}}}}}}});
        }
        const QString upload = QStringLiteral("/pos/operations") + query;
        QList<QNetworkReply*> inFlight;
        // Four batches to two processes make eight requests. None is waited for inside the loop,
        // so the two copies of a batch travel together and can meet in the database.
        for (int first_ = 0; first_ < saleCount; first_ += batchSize) {
            QJsonArray batch;
            for (int i = first_; i < first_ + batchSize; ++i)
                batch.append(sales.at(i));
            const QJsonObject body{{QStringLiteral("operations"), batch}};
            for (const QString& url : {firstUrl, secondUrl})
                inFlight.append(send(network, url + upload, token, &body));
        }
        QHash<QString, int> accepted;
        QSet<QString> saleNumbers;
        for (QNetworkReply* reply : inFlight) {
            const Reply answer = finished(reply);
            QCOMPARE(answer.status, 200);
            for (const QJsonValue& value : answer.data.value(QStringLiteral("results")).toArray()) {
                const QJsonObject result = value.toObject();
                const QString status = result.value(QStringLiteral("status")).toString();
                // Each sale is sent twice, so the eight answers should hold 800 results: 400
                // accepted and 400 duplicate. Which process accepts a given sale is left open.
                QVERIFY2(status == u"accepted" || status == u"duplicate", qPrintable(status));
                if (status == u"accepted") {
                    ++accepted[result.value(QStringLiteral("uuid")).toString()];
                    saleNumbers.insert(result.value(QStringLiteral("sale"))
                                           .toObject()
                                           .value(QStringLiteral("saleNumber"))
                                           .toString());
                }
            }
        }
        // The number of keys shows that no sale was lost; the counts show that none was accepted
        // by both processes, which would leave 400 keys but make one count 2.
        QCOMPARE(accepted.size(), saleCount);
        for (const int times : accepted)
            QCOMPARE(times, 1);
        // A set keeps one copy of a repeated number, so two sales given the same number by the two
        // processes would leave fewer than 400.
        QCOMPARE(saleNumbers.size(), saleCount);

        const Reply after = finished(send(network, secondUrl + bootstrapUrl, token, nullptr));
        for (const QJsonValue& value : after.data.value(QStringLiteral("products")).toArray()) {
            const QJsonObject product = value.toObject();
            const QString uuid = product.value(QStringLiteral("uuid")).toString();
            // The first product is sold 160 times over its 80 sales, so its stock must fall by
            // 160. Sales applied by both processes would take 320. Products left out of the sales
            // are not compared.
            if (stock.contains(uuid))
                QCOMPARE(product.value(QStringLiteral("stockQuantity")).toInteger(),
                         stock[uuid] - sold[uuid]);
        }
        // Every sale moved the feed once per line: a register pulling from the start of
        // the uploads sees each product changed.
        const Reply changes =
            finished(send(network,
                          firstUrl + QStringLiteral("/pos/changes") + query +
                              QStringLiteral("&branchUuid=") + branch + QStringLiteral("&cursor=") +
                              before.data.value(QStringLiteral("cursor")).toString(),
                          token, nullptr));
        QCOMPARE(changes.data.value(QStringLiteral("products")).toArray().size(), productCount);
        dropPostgresDatabase(database);
    }
};

// Supplies the application object whose event loop the network requests need, without requiring a
// display.
QTEST_GUILESS_MAIN(TestBackofficeProcesses)
#include "test_backoffice_processes.moc"
