// The sync engine against the reference back office: a whole day's round trip,
// and what happens when the back office fails, stalls or hangs up.

#include "backoffice_fixture.h"
#include "support/memory_stores.h"
#include "support/operation_fixtures.h"

#include "core/http_error.h"
#include "core/json_read.h"
#include "core/pos_repository.h"
#include "core/wait_for.h"

#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;
using kavenori::backoffice::testing::BackOfficeFixture;

namespace {

// A register signed in to the fixture's store and bootstrapped on its branch.
struct Till {
    // Declared before `repo`, whose constructor receives these stores.
    TestStores stores;
    std::shared_ptr<PosRepository> repo;
    QString branch;
    // The trailing underscore is needed because `register` is a reserved word in C++.
    QString register_;

    // Signs in first, since the bootstrap needs the session. The constructor makes real requests
    // and fills the cached catalogue, so stock a test wants to see there is set before it, and
    // simulated failures or delays are armed after it.
    explicit Till(BackOfficeFixture& office)
        : repo(std::make_shared<PosRepository>(office.server.baseUrl(), stores.stores)) {
        waitForTask(repo->login(office.email, office.password));
        const CachedBootstrap stored = waitForTask(repo->bootstrap(office.store, office.branch));
        branch = json::uuidText(stored.branch);
        register_ = json::uuidText(stored.register_);
    }

    // Queues a cash sale of `quantity` units of a product; gives its uuid.
    QString sell(const QString& product, qint64 quantity, qint64 unitPrice = 100) {
        // Builds the operation, then queues it; nothing is uploaded until sync(). The payment
        // matches the lines exactly: 2 units at 100 are paid with 200, whatever price the
        // catalogue holds.
        const QJsonObject sale =
            waitForTask(repo->saleOperation(branch, saleLines(product, quantity, unitPrice),
                                            cashPayment(quantity * unitPrice), register_));
        waitForTask(repo->enqueue(sale));
        return sale.value(QStringLiteral("uuid")).toString();
    }

    // Counts what the register still has queued. A rejected operation stays in this count, while
    // an accepted or duplicate one leaves it.
    qsizetype pending() { return waitForTask(repo->pendingOperations()).size(); }

    // Looks in the cached catalogue, so a change on the server shows only after a pull. An unknown
    // product gives an empty object, whose numeric fields then read as 0.
    QJsonObject catalogued(const QString& productUuid) {
        const QJsonArray products = waitForTask(repo->cachedBootstrap()).products.toArray();
        for (const QJsonValue& product : products) {
            if (product.toObject().value(QStringLiteral("uuid")).toString() == productUuid)
                return product.toObject();
        }
        return {};
    }
};

} // namespace

// The tests share one pattern: queue sales, disturb the server or not, run sync(), then compare
// the register's queue with the number of times the server recorded each uuid. That count must be
// 1 however often a sale was sent.
class TestSyncWithBackOffice : public QObject {
    Q_OBJECT

private slots:
    void aDayOfSellingReturningAndPulling() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        // Set before the register is built, because its bootstrap downloads the stock. The empty
        // braces stand for a product without a variant.
        office.server.setStock(office.branch, office.simpleProduct, {}, 5);
        Till till(office);
        QCOMPARE(
            till.catalogued(office.simpleProduct).value(QStringLiteral("stockQuantity")).toInt(),
            5);

        const QString sale = till.sell(office.simpleProduct, 2);
        // sync() gives the number of operations settled in the pass.
        QCOMPARE(waitForTask(till.repo->sync()), 1);
        QCOMPARE(till.pending(), 0);
        // A return names the sold line by its saleItemUuid, which is taken from the recent sale
        // the register keeps after the upload.
        const QJsonObject recent = waitForTask(till.repo->recentSales()).first().toObject();
        const QString saleItem = recent.value(QStringLiteral("lines"))
                                     .toArray()
                                     .first()
                                     .toObject()
                                     .value(QStringLiteral("saleItemUuid"))
                                     .toString();
        QVERIFY(!saleItem.isEmpty());

        waitForTask(till.repo->enqueueReturn(till.branch, till.register_,
                                             recent.value(QStringLiteral("uuid")).toString(),
                                             saleItem, 1, QStringLiteral("CASH")));
        // Two units were sold and the return above takes one back, so five are more than remain.
        // Queuing it still succeeds; the refusal comes from the server during the sync.
        waitForTask(till.repo->enqueueReturn(till.branch, till.register_,
                                             recent.value(QStringLiteral("uuid")).toString(),
                                             saleItem, 5, QStringLiteral("CASH")));
        waitForTask(till.repo->sync());
        QCOMPARE(till.pending(), 1); // the second return asked for more than was sold
        const QJsonObject alert = waitForTask(till.repo->syncAlerts()).first().toObject();
        QCOMPARE(alert.value(QStringLiteral("status")).toString(), QStringLiteral("rejected"));
        QVERIFY(!alert.value(QStringLiteral("message")).toString().isEmpty());

        // The pull brings the stock the sale and the return left, and a new price.
        office.server.updateProductPrice(office.simpleProduct, 175);
        waitForTask(till.repo->pullChanges());
        const QJsonObject product = till.catalogued(office.simpleProduct);
        // 5 - 2 sold + 1 returned = 4. The rejected return of five leaves the stock untouched.
        QCOMPARE(product.value(QStringLiteral("stockQuantity")).toInt(), 4);
        QCOMPARE(product.value(QStringLiteral("price")).toInt(), 175);
        QCOMPARE(office.server.recordedOperationCount(sale), 1);
    }

    // Three units are sold with one in stock. Unlike the excessive return, the sale leaves the
    // queue, and the alert has the status "accepted" and carries a sale number.
    void aShortSaleIsAcceptedAndFlagged() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        office.server.setStock(office.branch, office.simpleProduct, {}, 1);
        Till till(office);
        till.sell(office.simpleProduct, 3);
        waitForTask(till.repo->sync());
        QCOMPARE(till.pending(), 0);
        const QJsonObject alert = waitForTask(till.repo->syncAlerts()).first().toObject();
        QCOMPARE(alert.value(QStringLiteral("status")).toString(), QStringLiteral("accepted"));
        QVERIFY(alert.value(QStringLiteral("saleNumber")).isString());
    }

    void serverErrorsLoseAndDoubleNothing() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        Till till(office);
        const QStringList sales{till.sell(office.simpleProduct, 1),
                                till.sell(office.simpleProduct, 1)};
        // Armed only now: the sign-in and bootstrap in Till's constructor are requests too and
        // would have used up the single failure.
        office.server.failNextRequests(1, 500);
        QVERIFY_THROWS_EXCEPTION(HttpError, waitForTask(till.repo->sync()));
        // The failed pass removes nothing from the queue, so the next one sends both sales again.
        QCOMPARE(till.pending(), 2);
        QCOMPARE(waitForTask(till.repo->sync()), 2);
        for (const QString& sale : sales)
            QCOMPARE(office.server.recordedOperationCount(sale), 1);
    }

    void aConnectionDroppedAfterTheCommitIsResentAsDuplicate() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        Till till(office);
        const QString sale = till.sell(office.simpleProduct, 1);
        // The server records the sale but hangs up before answering, so the register cannot know
        // that it went through.
        office.server.dropConnectionAfterCommit(1);
        // Both outcomes are valid. Either the resend happens inside the request and sync()
        // succeeds, or it throws, the sale stays queued and a second sync() settles it. The checks
        // after the block hold for both.
        try {
            waitForTask(till.repo->sync()); // the client may resend on its own and get "duplicate"
        } catch (const HttpError&) {
            QCOMPARE(till.pending(), 1);
            // The server already has the sale, yet it counts as settled: a "duplicate" answer
            // clears the queue like an acceptance.
            QCOMPARE(waitForTask(till.repo->sync()), 1);
        }
        QCOMPARE(till.pending(), 0);
        QCOMPARE(office.server.recordedOperationCount(sale), 1);
        QCOMPARE(waitForTask(till.repo->recentSales()).size(), 1);
    }

    void twentyThousandOperationsDrainInOnePass() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        // Far more stock than is sold, so no sale runs short.
        office.server.setStock(office.branch, office.simpleProduct, {}, 1000000);
        Till till(office);
        QJsonArray outbox;
        for (int i = 0; i < 20000; ++i)
            outbox.append(cashSale(office.simpleProduct, till.branch, till.register_));
        // The queue is written straight into the store instead of through 20,000 enqueue() calls.
        // It has to follow Till, whose branch and register the sales carry.
        till.stores.seedJson(QStringLiteral("pos_outbox"), outbox);

        QCOMPARE(waitForTask(till.repo->sync()), int(outbox.size()));
        QCOMPARE(till.pending(), 0);
        // A sample of 21 sales, at 0, 999, 1998 and so on up to 19980. The last sale, at 19999,
        // falls outside the stride and is checked separately below.
        for (qsizetype i = 0; i < outbox.size(); i += 999)
            QCOMPARE(office.server.recordedOperationCount(
                         outbox.at(i).toObject().value(QStringLiteral("uuid")).toString()),
                     1);
        QCOMPARE(office.server.recordedOperationCount(
                     outbox.last().toObject().value(QStringLiteral("uuid")).toString()),
                 1);
        // This covers the sales the sample skips: with one unit each, 980,000 must remain, and a
        // lost or doubled sale would shift the figure.
        QCOMPARE(office.server.stock(office.branch, office.simpleProduct), 1000000 - 20000);
        // The register keeps only 40 recent sales, however many were uploaded.
        QCOMPARE(waitForTask(till.repo->recentSales()).size(), 40);
    }

    void aSlowBackOfficeStillServesBranchesAndPulls() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        Till till(office);
        // Changed after the bootstrap, so the new price can reach the cached catalogue only
        // through the pull below.
        office.server.updateProductPrice(office.simpleProduct, 240);
        // Later than the connect time-out, within the receive time-out: both
        // requests have no body, and both must wait for their answer.
        office.server.delayAnswers(
            int(std::chrono::milliseconds(PosRepository::connectTimeout).count()) + 2000);
        // Both tasks are created before either is waited for, so the two delayed requests can
        // overlap.
        auto branches = till.repo->branches(office.store);
        auto pulling = till.repo->pullChanges();
        QCOMPARE(waitForTask(std::move(branches)).size(), 2);
        waitForTask(std::move(pulling));
        QCOMPARE(till.catalogued(office.simpleProduct).value(QStringLiteral("price")).toInt(), 240);
    }

    void anAnswerLateBeyondTheTimeoutIsResentAsDuplicate() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        Till till(office);
        const QString sale = till.sell(office.simpleProduct, 1);
        // The receive time-out in milliseconds plus two seconds, so the register gives up before
        // the answer comes. The sale is queued and the sign-in done by now, so only the upload
        // meets the delay.
        office.server.delayAnswers(
            int(std::chrono::milliseconds(PosRepository::receiveTimeout).count()) + 2000);
        try {
            waitForTask(till.repo->sync());
            QFAIL("the upload should time out");
        } catch (const HttpError& failure) {
            // A time-out leaves no status to read. The register cannot tell whether the sale was
            // recorded, so it stays pending.
            QVERIFY(!failure.hasAnswer());
        }
        QCOMPARE(till.pending(), 1);
        // Without the delay the resend is answered in time. The sale was uploaded twice but must
        // be recorded once.
        office.server.delayAnswers(0);
        QCOMPARE(waitForTask(till.repo->sync()), 1);
        QCOMPARE(office.server.recordedOperationCount(sale), 1);
    }
};

QTEST_GUILESS_MAIN(TestSyncWithBackOffice)
#include "test_sync_with_backoffice.moc"
