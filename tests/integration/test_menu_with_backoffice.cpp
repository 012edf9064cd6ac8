// The options menu's flows against the reference back office: a return of a
// synced sale and one beyond what was sold, a variant's stock adjustment, and
// cash sessions across a sign-out, each as the back office stored it.

#include "backoffice_fixture.h"
#include "support/register_fixture.h"

#include "app/selling_rules.h"
#include "app/stock_choices.h"
#include "core/json_read.h"
#include "core/wait_for.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;
using kavenori::backoffice::testing::BackOfficeFixture;

namespace {

// The rows a query gives on the back office's database, each as its values
// joined by spaces (NULL as "-").
QStringList storedRows(const QString& databasePath, const QString& sql,
                       const QVariantList& values = {}) {
    QStringList rows;
    {
        // The inner block destroys both the connection handle and the query before
        // removeDatabase() names the connection. Qt wants no handle or query left on a connection
        // being removed, and the next call can then register "reader" afresh.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(databasePath);
        // A failed open comes back as one row of text, so the caller's QCOMPARE fails and prints
        // this sentence instead of an empty list.
        if (!db.open())
            return {QStringLiteral("cannot open the database")};
        QSqlQuery query(db);
        query.prepare(sql);
        // Values bind by position: the first one goes to the first "?" of the statement, so the
        // list has to follow the order of the placeholders.
        for (const QVariant& value : values)
            query.addBindValue(value);
        query.exec();
        while (query.next()) {
            QStringList row;
            // The columns follow the order of the SELECT. A session with 500 at opening and no
            // count yet reads "500 -", which keeps NULL apart from a stored 0.
            for (int i = 0; i < query.record().count(); ++i)
                row.append(query.isNull(i) ? QStringLiteral("-") : query.value(i).toString());
            rows.append(row.join(u' '));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return rows;
}

} // namespace

// Each test drives a signed-in register through scripted dialogs, then checks the outcome from
// several sides: what the register keeps locally, what the server object answers, and the rows
// read straight from its database file. The three members depend on one another in the order they
// are declared, so init() builds them downwards and cleanup() releases them upwards.
class TestMenuWithBackOffice : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<BackOfficeFixture> office;
    std::unique_ptr<RegisterFixture> reg;

    PosHomeState& state() { return *reg->state; }
    QString database() const { return folder->filePath(QStringLiteral("office.sqlite")); }
    QStringList stored(const QString& sql, const QVariantList& values = {}) const {
        return storedRows(database(), sql, values);
    }
    // Dereferences the current branch without a check, so it can only be called while the register
    // has one, as after the sign-in of init().
    QString branch() { return json::uuidText(QJsonValue(*state().branch())); }
    // Read from the register's store at each call, which lets the QTRY macros poll it while a pass
    // is running. A value that is not an array counts as no alerts.
    QJsonArray alerts() const {
        return reg->stores.storedJson(QStringLiteral("pos_sync_alerts")).toArray();
    }
    // Searches the loaded products one by one and gives an empty object when the uuid is not among
    // them.
    QJsonObject product(const QString& uuid) {
        const ProductRecords& products = state().products();
        for (qsizetype i = 0; i < products.size(); ++i)
            if (products.uuid(i) == uuid)
                return products.at(i);
        return {};
    }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        backoffice::ServerOptions options = BackOfficeFixture::testOptions();
        // The path has to be set before the fixture is built from these options. A database in a
        // file of its own is what lets storedRows() open a second connection to it.
        options.databasePath = database();
        office = std::make_unique<BackOfficeFixture>(options);
        QVERIFY2(office->started(), qPrintable(office->startError()));
        reg =
            RegisterFixture::signedInAt(office->server.baseUrl(), office->email, office->password);
        reg->start();
    }

    void cleanup() {
        // An unexpected dialog means a flow asked something the test did not script, and an unused
        // answer means an expected dialog never opened. Both are read before the register that
        // holds the dialogs is released.
        QVERIFY2(reg->dialogs->unexpected().isEmpty(),
                 qPrintable(reg->dialogs->unexpected().join(u',')));
        QCOMPARE(reg->dialogs->unused(), 0);
        // The register goes first because it talks to the office, and the folder last because the
        // office keeps its database in it.
        reg.reset();
        office.reset();
        folder.reset();
    }

    void aSyncedSaleIsReturnedAndAnExcessComesBackAsAnAlert() {
        // Two units sold (from a stock that has them) and synced.
        office->server.setStock(branch(), office->simpleProduct, QString(), 20);
        const QJsonObject sold = product(office->simpleProduct);
        waitForTask(state()._addProduct(sold));
        waitForTask(state()._addProduct(sold));
        // The amount handed over has to be the price of both units, since the product was added to
        // the cart twice.
        const qint64 total = 2 * unitPrice(sold, std::nullopt);
        reg->dialogs->expect<PaymentRequest>(PaymentAmounts{total, 0});
        waitForTask(state()._checkout());
        QTRY_COMPARE_WITH_TIMEOUT(
            reg->stores.storedJson(QStringLiteral("pos_recent_sales")).toArray().size(), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(state().pendingCount(), 0, 15000); // after the pass's pull
        // Taken once the sale is synced, so the checks below compare with this figure and need not
        // know what the sale did to the 20 units set at the start.
        const qint64 stock = office->server.stock(branch(), office->simpleProduct);

        // One unit back, refunded by card: accepted by the next pass.
        reg->dialogs->expect<ReturnRequest>(ReturnAnswer{0, 0, QStringLiteral("1"), 1});
        waitForTask(state()._showReturns());
        QCOMPARE(state().pendingCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state().pendingCount(), 0, 15000);
        QCOMPARE(office->server.stock(branch(), office->simpleProduct), stock + 1);
        QCOMPARE(stored(QStringLiteral("SELECT quantity, refund_method FROM sale_returns")),
                 QStringList{QStringLiteral("1 BANK_CARD")});
        QVERIFY(alerts().isEmpty());

        // Five more than the one unit left to return: the back office refuses, the
        // operation stays queued and its alert says why.
        reg->dialogs->expect<ReturnRequest>(ReturnAnswer{0, 0, QStringLiteral("5"), 0});
        waitForTask(state()._showReturns());
        // Waits for the alert and not for the pending count: a refused operation stays queued, so
        // the count would be 1 both before and after the pass.
        QTRY_COMPARE_WITH_TIMEOUT(alerts().size(), 1, 15000);
        const QJsonObject alert = alerts().first().toObject();
        QCOMPARE(alert.value(QStringLiteral("status")).toString(), QStringLiteral("rejected"));
        const QString reason = alert.value(QStringLiteral("message")).toString();
        // "1 au plus" means one at most: 2 units sold less 1 already returned leaves 1, and 5 were
        // asked for.
        QVERIFY2(reason.contains(QStringLiteral("1 au plus")), qPrintable(reason));
        QCOMPARE(state().pendingCount(), 1);
        QCOMPARE(office->server.stock(branch(), office->simpleProduct), stock + 1);

        // The list from the chip says why; set aside, it is no longer sent and the
        // chip goes back to 0.
        reg->dialogs->expect<OutboxListing>(0);
        // A single _showOutbox() uses up both answers: 0 picks the only entry of the list, then
        // the confirmation agrees to set it aside.
        reg->dialogs->expect<ConfirmationRequest>(true);
        waitForTask(state()._showOutbox());
        const OutboxEntry listed = reg->dialogs->opened<OutboxListing>().first().entries.first();
        QVERIFY2(listed.message.contains(QStringLiteral("1 au plus")), qPrintable(listed.message));
        QCOMPARE(listed.state, QStringLiteral("Refusée par le back-office"));
        QCOMPARE(state().pendingCount(), 0);
        const QJsonArray setAside =
            reg->stores.storedJson(QStringLiteral("pos_set_aside_operations")).toArray();
        QCOMPARE(setAside.size(), 1);
        // The alert travels with the operation, so the reason for the refusal can still be read
        // after it has left the outbox.
        QCOMPARE(setAside.first()[QStringLiteral("alert")][QStringLiteral("message")].toString(),
                 reason);
        // One more pass shows that the operation is not sent again: the outbox stays empty, and
        // the table still has the single row of the first return.
        waitForTask(state()._sync());
        QVERIFY(reg->stores.storedOutbox().isEmpty());
        QCOMPARE(stored(QStringLiteral("SELECT quantity FROM sale_returns")),
                 QStringList{QStringLiteral("1")});
    }

    void aVariantAdjustmentNamesTheProductAndTheVariant() {
        const qint64 first =
            office->server.stock(branch(), office->variableProduct, office->firstVariant);
        const qint64 second =
            office->server.stock(branch(), office->variableProduct, office->secondVariant);
        // The second variant's entry, as the dialog will list it.
        const StockChoices choices(state().catalogue(), state().language());
        // The dialog's answer is a position in the list, not a uuid, so the variant has to be
        // looked up in choices built from the register's own catalogue and language.
        int position = -1;
        for (int i = 0; i < choices.size(); ++i)
            if (choices.at(i).variantUuid == office->secondVariant)
                position = i;
        // Rules out -1, when the variant is not listed, and also 0, so that a flow that ignored
        // the answer and took the first entry could not pass.
        QVERIFY(position > 0);

        // The true makes the 3 a removal: the stock goes down by 3 and the stored delta is -3.
        reg->dialogs->expect<StockAdjustmentRequest>(
            StockAdjustmentAnswer{position, true, QStringLiteral("3")});
        waitForTask(state()._showStockAdjustment());
        QVERIFY(state().pendingCount() <= 1); // a pass already under way may have sent it
        QTRY_COMPARE_WITH_TIMEOUT(state().pendingCount(), 0, 15000);
        QVERIFY(alerts().isEmpty());
        QCOMPARE(office->server.stock(branch(), office->variableProduct, office->secondVariant),
                 second - 3);
        // The sibling variant must not move, which a change applied to the whole product would
        // fail.
        QCOMPARE(office->server.stock(branch(), office->variableProduct, office->firstVariant),
                 first);
        // The joins turn row ids into uuids. They are inner joins, so an adjustment stored without
        // its variant would give no row at all and fail the comparison.
        QCOMPARE(stored(QStringLiteral("SELECT p.uuid, v.uuid, a.delta FROM stock_adjustments a"
                                       " JOIN products p ON p.id = a.product_id"
                                       " JOIN variants v ON v.id = a.variant_id")),
                 QStringList{office->variableProduct + u' ' + office->secondVariant +
                             QStringLiteral(" -3")});
    }

    void aSessionOpenedTwiceClosesTheSecondAndOutlivesASignOut() {
        // Scripts the opening amount, opens a session and returns the text kept under
        // pos_open_session, which the queries below use as the session's uuid.
        const auto openWith = [this](const QString& cash) {
            reg->dialogs->expect<CashAmountRequest>(cash);
            waitForTask(state()._openSession());
            return QString::fromUtf8(reg->stores.stored(QStringLiteral("pos_open_session"))
                                         .value_or(StoredValue())
                                         .text);
        };
        const QString first = openWith(QStringLiteral("500"));
        const QString second = openWith(QStringLiteral("800"));
        QVERIFY(first != second);
        // The register keeps one open session, so this count goes to the second; the first is no
        // longer the one under pos_open_session.
        reg->dialogs->expect<CashAmountRequest>(QStringLiteral("1250"));
        waitForTask(state()._closeSession());
        QTRY_COMPARE_WITH_TIMEOUT(state().pendingCount(), 0, 15000); // the close's pass
        const QString sessions =
            QStringLiteral("SELECT opening_cash, counted_cash FROM cash_sessions WHERE uuid = ?");
        // The first session was never counted, hence "500 -", while the second has both amounts,
        // "800 1250".
        QCOMPARE(stored(sessions, {first}), QStringList{QStringLiteral("500 -")});
        QCOMPARE(stored(sessions, {second}), QStringList{QStringLiteral("800 1250")});

        // A session opened before a sign-out is closed after the next sign-in.
        const QString third = openWith(QStringLiteral("300"));
        waitForTask(state()._logout());
        QCOMPARE(state().view(), PosView::SignIn);
        state().setEmail(office->email);
        state().setPassword(office->password);
        waitForTask(state()._login());
        QCOMPARE(state().view(), PosView::Selling);
        // An amount left blank closes the session with a count of 0: the row reads "300 0", where
        // a session still open would read "300 -".
        reg->dialogs->expect<CashAmountRequest>(QString());
        waitForTask(state()._closeSession());
        QTRY_COMPARE_WITH_TIMEOUT(state().pendingCount(), 0, 15000);
        QCOMPARE(stored(sessions, {third}), QStringList{QStringLiteral("300 0")});
        QVERIFY(alerts().isEmpty());
    }
};

// Runs the tests on a QCoreApplication, whose event loop the waits need, without any window
// system. The .moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMenuWithBackOffice)
#include "test_menu_with_backoffice.moc"
