// The demo data: complete, plausible, and seeded once.

#include "backoffice_fixture.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

// Walks one demo shop from seeding to growth: it signs in with the seeded account, reads the
// branches and the web branch's bootstrap over HTTP, then adds products and reads the bootstrap
// again. The steps build on each other, since the token, the store uuid and the web branch found
// early on are used in the later requests.
class TestBackofficeDemo : public QObject {
    Q_OBJECT

private slots:
    void demoSeedIsCompleteAndRunsOnce() {
        BackOfficeFixture office;
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const QString email = QStringLiteral("demo@example.dz");
        const QString password = QStringLiteral("demo-") + office.password;
        const BackOfficeServer::DemoAccount demo = office.server.seedDemo(email, password);
        QCOMPARE(demo.password, password);
        // A second seeding with the same email finds the shop already there. It answers the same
        // store uuid and an empty password, which is how a caller tells that nothing was created
        // this time.
        const BackOfficeServer::DemoAccount again = office.server.seedDemo(email, password);
        QCOMPARE(again.storeUuid, demo.storeUuid);
        QVERIFY(again.password.isEmpty());

        const Answer signedIn = office.login(email, password);
        QCOMPARE(signedIn.status, 200);
        const QString token = signedIn.data().value(QStringLiteral("accessToken")).toString();
        const QString query = QStringLiteral("?storeUuid=") + demo.storeUuid;
        const QJsonArray branches = office.get(QStringLiteral("/pos/branches") + query, token)
                                        .data()
                                        .value(QStringLiteral("branches"))
                                        .toArray();
        QCOMPARE(branches.size(), 2);
        // Taken by position, so the order of the branches in the answer is part of what is tested:
        // the web branch comes second.
        const QJsonObject web = branches.at(1).toObject();
        QCOMPARE(web.value(QStringLiteral("code")).toString(), QStringLiteral("WEB"));
        QCOMPARE(web.value(QStringLiteral("isWebFulfillment")), QJsonValue(true));

        const QJsonObject bootstrap =
            office
                .get(QStringLiteral("/pos/bootstrap") + query + QStringLiteral("&branchUuid=") +
                         web.value(QStringLiteral("uuid")).toString(),
                     token)
                .data();
        // The register in the bootstrap follows the branch asked for, so this name shows that
        // branchUuid was honoured.
        QCOMPARE(
            bootstrap.value(QStringLiteral("register")).toObject().value(QStringLiteral("name")),
            QJsonValue(QStringLiteral("Caisse web")));
        QCOMPARE(bootstrap.value(QStringLiteral("cashiers")).toArray().size(), 2);
        const QJsonArray products = bootstrap.value(QStringLiteral("products")).toArray();
        QCOMPARE(products.size(), 200);

        const QRegularExpression ean13(QStringLiteral("^\\d{13}$"));
        QSet<QString> codes;
        // codes keeps the distinct codes and codeCount the number handed out; they stay equal only
        // while no code repeats.
        int variable = 0, outOfStock = 0, codeCount = 0;
        // Barcodes and SKUs share one set, so an SKU equal to another record's barcode counts as a
        // clash too. A failed QVERIFY2 leaves only this lambda, before the set or the count has
        // changed, and the test is still marked as failed.
        const auto checkCodes = [&](const QJsonObject& record) {
            const QString barcode = record.value(QStringLiteral("barcode")).toString();
            QVERIFY2(ean13.match(barcode).hasMatch(), qPrintable(barcode));
            codes.insert(barcode);
            codes.insert(record.value(QStringLiteral("sku")).toString());
            codeCount += 2;
        };
        for (const QJsonValue& value : products) {
            const QJsonObject product = value.toObject();
            for (const QString& title :
                 {QStringLiteral("titleFr"), QStringLiteral("titleAr"), QStringLiteral("titleEn")})
                QVERIFY(!product.value(title).toString().isEmpty());
            const qint64 price = product.value(QStringLiteral("price")).toInteger();
            QVERIFY2(price >= 30 && price <= 25000, qPrintable(QString::number(price)));
            checkCodes(product);
            // The comparison adds 1 for an empty shelf and 0 otherwise.
            outOfStock += product.value(QStringLiteral("stockQuantity")).toInteger() == 0;
            const QJsonArray variants = product.value(QStringLiteral("variants")).toArray();
            if (product.value(QStringLiteral("productType")).toString() == u"variable") {
                ++variable;
                QVERIFY(!variants.isEmpty());
            }
            for (const QJsonValue& variant : variants)
                checkCodes(variant.toObject());
        }
        // Two codes for each product and each variant: 200 products with 50 variants between them
        // would have to give 500 distinct codes.
        QCOMPARE(codes.size(), codeCount);
        QVERIFY(variable >= 20);
        QVERIFY(outOfStock > 0);

        // Adds to the shop instead of replacing its products, so 200 become 230.
        office.server.seedProducts(demo.storeUuid, 30);
        const QJsonArray grown =
            office
                .get(QStringLiteral("/pos/bootstrap") + query + QStringLiteral("&branchUuid=") +
                         web.value(QStringLiteral("uuid")).toString(),
                     token)
                .data()
                .value(QStringLiteral("products"))
                .toArray();
        QCOMPARE(grown.size(), 230);
        QSet<QString> skus;
        for (const QJsonValue& product : grown)
            skus.insert(product.toObject().value(QStringLiteral("sku")).toString());
        // The new SKUs must not run into the seeded ones: if the 30 new products reused old SKUs,
        // the set would hold 200.
        QCOMPARE(skus.size(), 230);
    }
};

QTEST_GUILESS_MAIN(TestBackofficeDemo)
#include "test_backoffice_demo.moc"
