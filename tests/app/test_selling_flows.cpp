// Selling on the screen's state, with scripted dialogs: taps, scans and the
// variant choice, the cart's commands, and checkout with its payment dialog.

#include "support/register_fixture.h"

#include "app/selling_rules.h"
#include "core/json_read.h"
#include "core/wait_for.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// Rebuilds the sample catalogue on each call and takes the record at a zero-based position, so a
// test may alter its copy freely. A position past the end gives an empty object, not an error.
QJsonObject product(int position) {
    return smallCatalogue().at(position).toObject();
}

QJsonArray outbox(RegisterFixture& reg) {
    return reg.stores.storedOutbox();
}

} // namespace

// Each test drives a real PosHomeState through a fixture built in init, so cart, messages, outbox
// and dialogs start afresh for every test and data row. A test first scripts the answers its
// dialogs will need, then acts, then reads the state, the outbox or the recorded dialog requests.
// cleanup closes the loop by checking that the script and the dialogs that opened agree.
class TestSellingFlows : public QObject {
    Q_OBJECT

    std::unique_ptr<RegisterFixture> reg;

    PosHomeState& state() { return *reg->state; }
    // No current message reads as an empty text, so comparing with QString() checks that nothing
    // is shown.
    QString message() { return state().messages().current().value_or(QString()); }

private slots:
    void init() {
        reg = std::make_unique<RegisterFixture>();
        reg->start();
    }

    // Runs after each test and row, and makes the dialog script binding both ways: a dialog nobody
    // scripted fails the test, and so does a scripted answer nobody asked for. Both checks read
    // the fixture, so they come before the reset.
    void cleanup() {
        QVERIFY2(reg->dialogs->unexpected().isEmpty(),
                 qPrintable(reg->dialogs->unexpected().join(u',')));
        QCOMPARE(reg->dialogs->unused(), 0);
        reg.reset();
    }

    // The columns are the catalogue position tapped and the message after the first and second
    // tap. An empty second message means that the second tap's message is not checked.
    void tapsAddUnitsAndWarnAboutTheLocalStock_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QString zero = QStringLiteral(
            "Stock local nul. La vente sera conservée et signalée à synchronisation.");
        const QString exceeded = QStringLiteral(
            "Stock local dépassé. La vente sera conservée et signalée à synchronisation.");
        QTest::newRow("in stock: nothing to say") << 0 << QString() << QString();
        QTest::newRow("stock 0: zero, then exceeded") << 2 << zero << exceeded;
    }

    void tapsAddUnitsAndWarnAboutTheLocalStock() {
        QFETCH(int, position);
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Attached after the fixture has started, so the count of 1 covers this first tap alone.
        QSignalSpy changed(&state(), &PosHomeState::changed);
        waitForTask(state()._addProduct(product(position)));
        QCOMPARE(changed.size(), 1);
        // Compares the whole flag set: a tap that also announced the header would fail here.
        QCOMPARE(changed.first().first().value<PosHomeState::Changes>(),
                 PosHomeState::Changes(PosHomeState::Change::Cart));
        QCOMPARE(message(), first);
        waitForTask(state()._addProduct(product(position)));
        if (!second.isEmpty())
            QTRY_COMPARE(message(), second);
        // cartKeys writes a line key followed by "x" and the quantity. Without a variant the line
        // key ends with its colon, so two units of p-1 read "p-1:x2".
        const QString key = product(position).value(QStringLiteral("uuid")).toString();
        QCOMPARE(cartKeys(state()), QStringList{key + QStringLiteral(":x2")});
    }

    void aProductSoldByVariantAsksWhichOne() {
        // The scripted answer is an index into the entries offered: 1 picks "Bleu L", whose line
        // is p-9:v-9-l.
        reg->dialogs->expect<VariantChoice>(1);
        waitForTask(state()._addProduct(polo()));
        const VariantChoice choice = reg->dialogs->opened<VariantChoice>().first();
        QCOMPARE(choice.title, QStringLiteral("Polo piqué"));
        // Label, price (the variant's, else the product's) and stock as recorded.
        QCOMPARE(choice.entries, (QStringList{QStringLiteral("Bleu M  ·  1\u202F600 DA  ·  4"),
                                              QStringLiteral("Bleu L  ·  1\u202F500 DA  ·  5")}));
        QCOMPARE(cartKeys(state()), QStringList{QStringLiteral("p-9:v-9-lx1")});

        reg->dialogs->expect<VariantChoice>(std::nullopt); // dismissed: nothing added
        waitForTask(state()._addProduct(polo()));
        QCOMPARE(cartKeys(state()), QStringList{QStringLiteral("p-9:v-9-lx1")});

        // Even without its variants the product is still treated as sold by variant, so it must
        // not slip into the cart as a plain line. No dialog is scripted here, so opening an empty
        // choice would fail in cleanup.
        QJsonObject bare = polo();
        bare.remove(QStringLiteral("variants"));
        waitForTask(state()._addProduct(bare));
        QCOMPARE(message(), QStringLiteral("Aucune variante disponible."));
        QCOMPARE(state().cart().size(), 1);
    }

    void scanningAddsWhatTheCodeNames_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("asksVariant");
        QTest::addColumn<QStringList>("cart");
        QTest::addColumn<QString>("message");
        QTest::newRow("a barcode") << QStringLiteral("6130000000011") << false
                                   << QStringList{QStringLiteral("p-1:x1")} << QString();
        QTest::newRow("a variant's barcode: no choice")
            << QStringLiteral(" 6130000000103 ") << false
            << QStringList{QStringLiteral("p-9:v-9-mx1")} << QString();
        // The product's own code does not say which variant is meant, so this row needs a scripted
        // answer; index 0 gives v-9-m.
        QTest::newRow("the code of a product sold by variant: the choice")
            << QStringLiteral("polo") << true << QStringList{QStringLiteral("p-9:v-9-mx1")}
            << QString();
        QTest::newRow("an exact title") << QStringLiteral("Semoule fine 1 kg") << false
                                        << QStringList{QStringLiteral("p-4:x1")} << QString();
        QTest::newRow("not found") << QStringLiteral("6130000009999") << false << QStringList()
                                   << QStringLiteral("Code-barres introuvable.");
        QTest::newRow("blank: no message")
            << QStringLiteral("   ") << false << QStringList() << QString();
    }

    void scanningAddsWhatTheCodeNames() {
        QFETCH(QString, code);
        QFETCH(bool, asksVariant);
        QFETCH(QStringList, cart);
        QFETCH(QString, message);
        // Scripted only for the row that asks, because an unused answer fails cleanup.
        if (asksVariant)
            reg->dialogs->expect<VariantChoice>(0);
        // Filling the field first gives the later check for an empty field something to prove,
        // also for the blank code.
        state().setSearchText(code);
        QSignalSpy focus(&state(), &PosHomeState::searchFocusRequested);
        // The scan is not awaited, so the cart is polled until it matches.
        state()._scan(code);
        QTRY_COMPARE(cartKeys(state()), cart);
        // The fetched column hides the method of the same name, hence this->.
        QCOMPARE(this->message(), message);
        // Ready for the next scan: the field is empty and has the focus.
        QCOMPARE(state().searchText(), QString());
        QCOMPARE(focus.size(), 1);
    }

    void theCartPanelsCommands() {
        waitForTask(state()._addProduct(product(1))); // stock 8
        state().increaseLine(QStringLiteral("p-2:"));
        QCOMPARE(message(), QString());
        // One unit from the tap, one from the first increase and six here make 8, exactly the
        // stock, so there is still no warning.
        for (int i = 0; i < 6; ++i)
            state().increaseLine(QStringLiteral("p-2:"));
        QCOMPARE(state().cart().lines().first().quantity, 8);
        QCOMPARE(message(), QString());
        // The ninth unit exceeds the stock of 8. It is warned about but still added, as the total
        // of 9 × 320 = 2,880 shows.
        state().increaseLine(QStringLiteral("p-2:"));
        QCOMPARE(message(), QStringLiteral("Stock local dépassé ; conflit à régulariser après "
                                           "synchronisation."));
        QCOMPARE(state()._total(), 9 * 320);
        state().decreaseLine(QStringLiteral("p-2:"));
        QCOMPARE(state().cart().lines().first().quantity, 8);
        state().clearCart();
        QVERIFY(state().cart().isEmpty());
    }

    void checkoutRecordsASplitPayment() {
        waitForTask(state()._addProduct(product(4))); // 1,200 DA
        // The two parts must add up to the total: 700 in cash and 500 by card for 1,200. The
        // answer is scripted before _checkout, which opens the dialog.
        reg->dialogs->expect<PaymentRequest>(PaymentAmounts{700, 500});
        // Attached after the product was added, so the first signal recorded belongs to the
        // checkout.
        QSignalSpy changed(&state(), &PosHomeState::changed);
        waitForTask(state()._checkout());

        const PaymentRequest request = reg->dialogs->opened<PaymentRequest>().first();
        QCOMPARE(request.total, 1200);
        QCOMPARE(request.title, QStringLiteral("Paiement"));
        QCOMPARE(request.confirm, QStringLiteral("Confirmer la vente"));

        const QJsonArray queued = outbox(*reg);
        QCOMPARE(queued.size(), 1);
        const QJsonObject sale = queued.first().toObject();
        QCOMPARE(sale.value(QStringLiteral("type")).toString(), QStringLiteral("sale"));
        QCOMPARE(sale.value(QStringLiteral("storeUuid")).toString(), QStringLiteral("s-1"));
        QCOMPARE(sale.value(QStringLiteral("branchUuid")).toString(), QStringLiteral("b-1"));
        QCOMPARE(sale.value(QStringLiteral("registerUuid")).toString(), QStringLiteral("r-1"));
        const QJsonObject payload = sale.value(QStringLiteral("payload")).toObject();
        QCOMPARE(payload.value(QStringLiteral("payments")).toArray(), paymentList(700, 500));
        QCOMPARE(payload.value(QStringLiteral("discountTotal")).toInteger(), 0);
        const QJsonArray items = payload.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toObject().value(QStringLiteral("unitPrice")).toInteger(), 1200);

        // The cart empties and the pending count rises in one change.
        QVERIFY(state().cart().isEmpty());
        QCOMPARE(state().pendingCount(), 1);
        QCOMPARE(changed.first().first().value<PosHomeState::Changes>(),
                 PosHomeState::Change::Cart | PosHomeState::Change::Header);
        QCOMPARE(message(), QStringLiteral("Vente enregistrée sur cette caisse."));
    }

    // Covers both ways out: an empty cart, where any dialog would count as unexpected, and a
    // dismissed payment, which leaves the line in the cart and the outbox empty.
    void aCancelledOrUnneededCheckoutRecordsNothing() {
        waitForTask(state()._checkout()); // an empty cart: no dialog
        waitForTask(state()._addProduct(product(0)));
        reg->dialogs->expect<PaymentRequest>(std::nullopt);
        waitForTask(state()._checkout());
        QCOMPARE(state().cart().size(), 1);
        QCOMPARE(state().pendingCount(), 0);
        QVERIFY(outbox(*reg).isEmpty());
    }

    // A sale that could not be stored is never shown as saved: the cashier sees
    // why, and the cart is still there to try again.
    void aSaleThatCannotBeStoredKeepsTheCart() {
        waitForTask(state()._addProduct(product(0)));
        // Armed after the product is added and for one write only, so the failure falls on the
        // checkout.
        reg->stores.preferencesBackend->failNextApplies(1);
        reg->dialogs->expect<PaymentRequest>(PaymentAmounts{450, 0});
        waitForTask(state()._checkout());
        QCOMPARE(state().cart().size(), 1);
        QCOMPARE(state().pendingCount(), 0);
        QVERIFY(message().contains(QStringLiteral("write failed")));
        QVERIFY(message() != QStringLiteral("Vente enregistrée sur cette caisse."));
    }

    // A scan while the payment dialog is open belongs to the next sale: it waits
    // and is added once the sale is recorded, never lost and never sold with it.
    void aScanDuringCheckoutWaitsForTheNextSale() {
        waitForTask(state()._addProduct(product(0)));
        // A held dialog stays open until release gives its answer, which leaves room to scan in
        // between.
        reg->dialogs->expectHeld<PaymentRequest>();
        auto checkout = state()._checkout();
        // The checkout runs on its own, so wait until its dialog is really open before scanning.
        QTRY_VERIFY(reg->dialogs->holding());
        state().scanned(QStringLiteral("6130000000028"));
        state().scanned(QStringLiteral("PL-BL-L"));
        QCOMPARE(message(),
                 QStringLiteral("Code scanné mis en attente : il sera ajouté à la fermeture de "
                                "la fenêtre."));
        QCOMPARE(cartKeys(state()), QStringList{QStringLiteral("p-1:x1")});
        reg->dialogs->release<PaymentRequest>(PaymentAmounts{450, 0});
        // The sale must be complete before the outbox is read; an earlier read could find it
        // empty.
        waitForTask(std::move(checkout));
        const QJsonArray items = outbox(*reg)
                                     .first()
                                     .toObject()
                                     .value(QStringLiteral("payload"))
                                     .toObject()
                                     .value(QStringLiteral("items"))
                                     .toArray();
        // One item, the product tapped before the checkout: neither scan got into the sale.
        QCOMPARE(items.size(), 1);
        // The waiting scans are added after the sale, in the order they were scanned, so this is
        // polled too.
        QTRY_COMPARE(cartKeys(state()),
                     (QStringList{QStringLiteral("p-2:x1"), QStringLiteral("p-9:v-9-lx1")}));
    }
};

// Runs on a QCoreApplication, without a GUI but with the event loop that the polling checks need.
// The class is declared in this source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestSellingFlows)
#include "test_selling_flows.moc"
