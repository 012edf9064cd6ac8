// Selling on the screen against the reference back office: a tap, a variant scan,
// the variant choice and a split payment, then the sale as the back office
// stored it.

#include "backoffice_fixture.h"
#include "support/register_fixture.h"

#include "core/json_read.h"
#include "core/wait_for.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;
using kavenori::backoffice::testing::BackOfficeFixture;

namespace {

// The payments the back office recorded for a sale, in order, as "METHOD amount".
QStringList storedPayments(const QString& databasePath, const QString& saleUuid) {
    QStringList payments;
    {
        // The connection has its own name, so it leaves Qt's default connection alone. The inner
        // braces end `db` and `query` before removeDatabase() runs: Qt requires that no handle
        // still refers to a connection being removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(databasePath);
        if (!db.open())
            return {QStringLiteral("cannot open the database")};
        QSqlQuery query(db);
        // Payments point to their sale by its row id, which the register does not know, so the
        // join starts from the uuid that both sides share.
        query.prepare(QStringLiteral("SELECT p.method, p.amount FROM sale_payments p"
                                     " JOIN sales s ON s.id = p.sale_id WHERE s.uuid = ?"
                                     " ORDER BY p.id"));
        query.addBindValue(saleUuid);
        query.exec();
        while (query.next())
            payments.append(query.value(0).toString() + QLatin1Char(' ') +
                            query.value(1).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return payments;
}

} // namespace

// One scenario, checked in three places in turn: the cart on the screen, the recent sale the
// register stores after the upload, and the payment rows in the server's own database.
class TestSellingWithBackOffice : public QObject {
    Q_OBJECT

private slots:
    void aSaleReachesTheBackOfficeAsRung() {
        QTemporaryDir folder;
        // The database is a file so that storedPayments() can open it through a second connection.
        // `folder` is declared before `office` and therefore outlives it: the server is gone
        // before its file is deleted.
        const QString database = folder.filePath(QStringLiteral("office.sqlite"));
        backoffice::ServerOptions options = BackOfficeFixture::testOptions();
        options.databasePath = database;
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const auto reg =
            RegisterFixture::signedInAt(office.server.baseUrl(), office.email, office.password);
        reg->start();
        PosHomeState& state = *reg->state;

        // A tap on the coffee, a scan of the large T-shirt, then the T-shirt's own
        // code: the variant choice, medium, twice.
        const QJsonArray products = state.products();
        // The coffee is found by uuid, so the test does not depend on the order of the catalogue.
        const auto coffee =
            std::find_if(products.begin(), products.end(), [&office](const QJsonValue& product) {
                return json::uuidText(product) == office.simpleProduct;
            });
        QVERIFY(coffee != products.end());
        waitForTask(state._addProduct((*coffee).toObject()));
        state.scanned(QStringLiteral("6130000000022"));
        // Answers are queued before the scans that open the dialogs. Both pick option 0, the
        // medium: one for "ts", one for "TS".
        reg->dialogs->expect<VariantChoice>(0);
        reg->dialogs->expect<VariantChoice>(0);
        state.scanned(QStringLiteral("ts"));
        // The scans are polled for, not awaited. The third line must exist before the next scan,
        // so that the second choice finds it there.
        QTRY_COMPARE(state.cart().size(), 3);
        state.scanned(QStringLiteral("TS"));
        QTRY_COMPARE(state.cart().lines().at(2).quantity, 2);
        QCOMPARE(state._total(), 450 + 1400 + 2 * 1200);

        // 3000 + 1250 = 4250, exactly the total above. The first amount is stored as CASH and the
        // second as BANK_CARD.
        reg->dialogs->expect<PaymentRequest>(PaymentAmounts{3000, 1250});
        waitForTask(state._checkout());
        QVERIFY(state.cart().isEmpty());
        // Checkout empties the cart but only queues the sale, so it still counts as pending here.
        QCOMPARE(state.pendingCount(), 1);
        // The pass the sale started uploads it.
        QTRY_COMPARE_WITH_TIMEOUT(
            reg->stores.storedJson(QStringLiteral("pos_recent_sales")).toArray().size(), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(state.pendingCount(), 0, 15000); // after the pass's pull
        const QJsonArray recent =
            reg->stores.storedJson(QStringLiteral("pos_recent_sales")).toArray();
        const QJsonObject sale = recent.first().toObject();
        QCOMPARE(sale.value(QStringLiteral("totalAmount")).toInteger(), 4250);
        const QJsonArray items = sale.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 3);
        const auto item = [&items](int i, const QString& field) {
            return items.at(i).toObject().value(field);
        };
        QCOMPARE(item(0, QStringLiteral("productUuid")).toString(), office.simpleProduct);
        // isNull() is false for a missing key, so the field has to be present and hold a JSON null
        // for a product without variants.
        QVERIFY(item(0, QStringLiteral("variantUuid")).isNull());
        QCOMPARE(item(0, QStringLiteral("unitPrice")).toInteger(), 450);
        QCOMPARE(item(1, QStringLiteral("variantUuid")).toString(), office.secondVariant);
        QCOMPARE(item(1, QStringLiteral("unitPrice")).toInteger(), 1400);
        QCOMPARE(item(2, QStringLiteral("variantUuid")).toString(), office.firstVariant);
        QCOMPARE(item(2, QStringLiteral("quantity")).toInteger(), 2);
        QCOMPARE(item(2, QStringLiteral("unitPrice")).toInteger(), 1200);
        QCOMPARE(storedPayments(database, sale.value(QStringLiteral("uuid")).toString()),
                 (QStringList{QStringLiteral("CASH 3000"), QStringLiteral("BANK_CARD 1250")}));
        QVERIFY(reg->dialogs->unexpected().isEmpty());
    }
};

// The test opens no window, so an application object without a GUI is enough for the event loop.
QTEST_GUILESS_MAIN(TestSellingWithBackOffice)
#include "test_selling_with_backoffice.moc"
