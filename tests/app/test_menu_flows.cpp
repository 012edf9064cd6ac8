// The options menu's own flows on the screen's state, with scripted dialogs:
// returns, stock adjustments, cash sessions and the list of operations and alerts,
// each as the outbox receives it.

#include "support/register_fixture.h"

#include "app/stock_choices.h"
#include "core/wait_for.h"

#include <QRegularExpression>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// Accepts only a random (version 4) UUID in lower case: the third group must start with 4 and the
// fourth with 8, 9, a or b. A braced or upper-case UUID does not match.
const QRegularExpression uuidForm(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
// Matches a time with no zone: 2026-12-15T09:05:03.007 fits, while the same text with a trailing Z
// or an offset does not. The fraction must have exactly three or six digits.
const QRegularExpression
    localTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})?$"));

QJsonArray outbox(const RegisterFixture& reg) {
    return reg.stores.storedOutbox();
}

// A missing payload and an empty one both come back as an empty object, since toObject() reports
// no error. Comparing the result with a whole object also fails on extra keys.
QJsonObject payloadOf(const QJsonValue& operation) {
    return operation.toObject().value(QStringLiteral("payload")).toObject();
}

// Tells a removed key (nullopt) from a key with an empty text. The session tests rely on this:
// after a close the key itself has to be gone, not blanked.
std::optional<QByteArray> openSession(const RegisterFixture& reg) {
    const std::optional<StoredValue> stored = reg.stores.stored(QStringLiteral("pos_open_session"));
    return stored ? std::optional(stored->text) : std::nullopt;
}

// Sales as the upload keeps them, but odd: no sale number, no lines, a line
// without its sale-item uuid, a fractional total.
QJsonArray oddSales() {
    return {
        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("sale-x")},
                    {QStringLiteral("totalAmount"), 1234.9},
                    {QStringLiteral("lines"),
                     QJsonArray{QJsonObject{{QStringLiteral("productUuid"), QStringLiteral("p-1")},
                                            {QStringLiteral("quantity"), 3}}}}},
        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("sale-y")},
                    {QStringLiteral("saleNumber"), QStringLiteral("V-9")}}};
}

} // namespace

// Qt calls init() and cleanup() around each test and each data row, so every row gets its own
// fixture. Flows are called directly on the state, answered by dialogs scripted beforehand, then
// checked through the traces they leave: the stored outbox, the pending count and the message.
class TestMenuFlows : public QObject {
    Q_OBJECT

    std::unique_ptr<RegisterFixture> reg;

    PosHomeState& state() { return *reg->state; }
    QString message() { return state().messages().current().value_or(QString()); }

    // Replaces the whole fixture. A test that needs another seed calls this first and scripts its
    // dialogs afterwards, on the new reg->dialogs. References taken from state() before the call
    // are no longer valid.
    void startWith(const RegisterFixture::Seed& seed) {
        reg = std::make_unique<RegisterFixture>(seed);
        reg->start();
        // The start-up load falls back to the cache (offline) and recounts the
        // outbox: let it finish before the flows queue anything.
        QTRY_COMPARE(state().branches().size(), 1);
    }

private slots:
    void init() { startWith({}); }

    // Checks the script from both sides. A dialog opened without a scripted answer fails here,
    // which is how tests that script nothing prove that a flow opened no dialog; an answer left
    // unused means that an expected dialog never came.
    void cleanup() {
        QVERIFY2(reg->dialogs->unexpected().isEmpty(),
                 qPrintable(reg->dialogs->unexpected().join(u',')));
        QCOMPARE(reg->dialogs->unused(), 0);
        reg.reset();
    }

    void theMenuEntriesStartTheirFlows() {
        // A scripted nullopt stands for a dialog closed without confirming.
        reg->dialogs->expect<CashAmountRequest>(std::nullopt);
        waitForTask(state()._onMenuChoice(QStringLiteral("open")));
        QCOMPARE(reg->dialogs->opened<CashAmountRequest>().size(), 1);
        // The opening above was cancelled, so there is no session to close and the flow ends with
        // a message. No answer is scripted, because no dialog may open.
        waitForTask(state()._onMenuChoice(QStringLiteral("close")));
        QCOMPARE(message(), QStringLiteral("Aucune session ouverte."));
        reg->dialogs->expect<ReturnRequest>(std::nullopt);
        waitForTask(state()._onMenuChoice(QStringLiteral("returns")));
        reg->dialogs->expect<StockAdjustmentRequest>(std::nullopt);
        waitForTask(state()._onMenuChoice(QStringLiteral("stock")));
        QCOMPARE(reg->dialogs->opened<ReturnRequest>().size(), 1);
        QCOMPARE(reg->dialogs->opened<StockAdjustmentRequest>().size(), 1);
        QVERIFY(outbox(*reg).isEmpty());
    }

    // Returns.

    void theReturnDialogListsTheConfirmedSales() {
        reg->dialogs->expect<ReturnRequest>(std::nullopt);
        state().setLanguage(QStringLiteral("en"));
        waitForTask(state()._showReturns());
        const ReturnRequest request = reg->dialogs->opened<ReturnRequest>().first();
        QCOMPARE(request.title, QStringLiteral("Product return"));
        // A label is the sale number and the total, newest sale first. The answer's sale index
        // counts in this order, so 0 means V-0002 and 1 means V-0001.
        QCOMPARE(request.sales, (QStringList{QStringLiteral("V-0002 · 1,200 DA"),
                                             QStringLiteral("V-0001 · 900 DA")}));
        // One list of lines per sale, in the same order as the sales, so a line index has a
        // meaning only together with its sale index.
        QCOMPARE(request.lines,
                 (QList<QStringList>{{QStringLiteral("p-5 x1")}, {QStringLiteral("p-1 x2")}}));
        QCOMPARE(request.refundMethods,
                 (QStringList{QStringLiteral("Cash"), QStringLiteral("External card")}));
        QCOMPARE(request.confirm, QStringLiteral("Save return"));
        QVERIFY(outbox(*reg).isEmpty());
        QCOMPARE(state().pendingCount(), 0);
        QCOMPARE(message(), QString());
    }

    // The first three columns are what the cashier enters; the last four are what the queued
    // payload must hold. Sale and refund are indexes into the lists that the dialog shows: refund
    // 0 is cash and 1 the external card.
    void aReturnIsQueuedForTheChosenLine_data() {
        QTest::addColumn<int>("sale");
        QTest::addColumn<QString>("quantityText");
        QTest::addColumn<int>("refund");
        QTest::addColumn<QString>("saleUuid");
        QTest::addColumn<QString>("saleItemUuid");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("method");
        QTest::newRow("newest sale, empty quantity: one unit in cash")
            << 0 << QString() << 0 << "sale-2"
            << "si-2" << qint64(1) << "CASH";
        // The dialog shows two units for this sale's line (p-1 x2), yet 7 goes through: the flow
        // does not cap the quantity.
        QTest::newRow("by card, more than was sold: queued as typed")
            << 1 << "7" << 1 << "sale-1"
            << "si-1" << qint64(7) << "BANK_CARD";
        // A typed 0 is a readable number and is kept, unlike an empty field, which becomes 1.
        QTest::newRow("0 is sent as 0") << 0 << "0" << 0 << "sale-2"
                                        << "si-2" << qint64(0) << "CASH";
        // 99999999999999999999 is above the qint64 maximum of 9223372036854775807, so it cannot be
        // read and takes the same default of 1 as an empty field.
        QTest::newRow("too large for 64 bits: one unit")
            << 0 << "99999999999999999999" << 0 << "sale-2"
            << "si-2" << qint64(1) << "CASH";
    }

    void aReturnIsQueuedForTheChosenLine() {
        QFETCH(int, sale);
        QFETCH(QString, quantityText);
        QFETCH(int, refund);
        QFETCH(QString, saleUuid);
        QFETCH(QString, saleItemUuid);
        QFETCH(qint64, quantity);
        QFETCH(QString, method);
        // The fixed 0 is the line index: each sample sale has a single line.
        reg->dialogs->expect<ReturnRequest>(ReturnAnswer{sale, 0, quantityText, refund});
        waitForTask(state()._showReturns());

        const QJsonArray queued = outbox(*reg);
        QCOMPARE(queued.size(), 1);
        const QJsonObject operation = queued.first().toObject();
        QCOMPARE(operation.value(QStringLiteral("type")).toString(), QStringLiteral("return"));
        QCOMPARE(operation.value(QStringLiteral("branchUuid")).toString(), QStringLiteral("b-1"));
        QCOMPARE(operation.value(QStringLiteral("registerUuid")).toString(), QStringLiteral("r-1"));
        const QJsonObject payload = payloadOf(operation);
        QCOMPARE(payload.value(QStringLiteral("saleUuid")).toString(), saleUuid);
        QCOMPARE(payload.value(QStringLiteral("refundMethod")).toString(), method);
        QCOMPARE(payload.value(QStringLiteral("items")).toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("saleItemUuid"), saleItemUuid},
                                         {QStringLiteral("quantity"), quantity}}}));
        // The count on screen has to move with the stored outbox; a queue written without a
        // recount would fail here.
        QCOMPARE(state().pendingCount(), 1);
        QCOMPARE(message(), QStringLiteral("Retour enregistré sur la caisse."));
    }

    void oddSalesAreListedAndReturnedAsTheyAre() {
        startWith({RegisterFixture::offline, smallCatalogue(), oddSales()});
        reg->dialogs->expect<ReturnRequest>(ReturnAnswer{0, 0, QStringLiteral("2"), 0});
        waitForTask(state()._showReturns());
        const ReturnRequest request = reg->dialogs->opened<ReturnRequest>().first();
        // Without a sale number the uuid takes its place. The total 1234.9 loses its fraction
        // rather than being rounded to 1235, and French groups thousands with a narrow no-break
        // space (U+202F). A missing total counts as 0.
        QCOMPARE(request.sales, (QStringList{QStringLiteral("sale-x · 1\u202F234 DA"),
                                             QStringLiteral("V-9 · 0 DA")}));
        QCOMPARE(request.lines, (QList<QStringList>{{QStringLiteral("p-1 x3")}, {}}));
        const QJsonArray items =
            payloadOf(outbox(*reg).first()).value(QStringLiteral("items")).toArray();
        // toString() gives an empty text for a missing key, for null and for an empty string
        // alike, so this check shows only that no identifier was made up for the line.
        QCOMPARE(items.first().toObject().value(QStringLiteral("saleItemUuid")).toString(),
                 QString());

        // A sale without lines: nothing to return, nothing queued.
        reg->dialogs->expect<ReturnRequest>(ReturnAnswer{1, 0, QStringLiteral("1"), 0});
        // Sale index 1 is sale-y, whose line list is empty, so line index 0 points at nothing. The
        // flow must stop before the outbox, which keeps the single return queued above.
        waitForTask(state()._showReturns());
        QCOMPARE(outbox(*reg).size(), 1);
        QCOMPARE(state().pendingCount(), 1);
    }

    void aCancelledReturnQueuesNothing() {
        reg->dialogs->expect<ReturnRequest>(std::nullopt);
        waitForTask(state()._showReturns());
        QVERIFY(outbox(*reg).isEmpty());
        QCOMPARE(state().pendingCount(), 0);
        QCOMPARE(message(), QString());
    }

    void withoutSyncedSalesThereIsNothingToReturn() {
        startWith({RegisterFixture::offline, smallCatalogue(), QJsonArray()});
        state().setLanguage(QStringLiteral("ar"));
        waitForTask(state()._showReturns()); // no dialog
        QCOMPARE(message(), QStringLiteral("لا توجد مبيعات متزامنة للإرجاع."));
    }

    // Stock adjustment.

    void theChoiceListHasEachProductThenItsVariants() {
        const auto catalogue = std::make_shared<const Catalogue>(recordsOf(smallCatalogue()));
        const StockChoices french(catalogue, QStringLiteral("fr"));
        // Eight products without variants take indexes 0 to 7, the ninth takes 8, and its two
        // variants follow at 9 and 10. The dialog's answer refers to these indexes.
        QCOMPARE(french.size(), 8 + 1 + 2);
        QCOMPARE(french.label(0), QStringLiteral("Café moulu 250 g"));
        QCOMPARE(french.label(8), QStringLiteral("Polo piqué"));
        QCOMPARE(french.label(9), QStringLiteral("Polo piqué · PL-BL-M"));
        QCOMPARE(french.label(10), QStringLiteral("Polo piqué · PL-BL-L"));
        const StockChoice product = french.at(8);
        QCOMPARE(product.uuid, QStringLiteral("p-9"));
        // nullopt is what tells the product itself apart from one of its variants, as both carry
        // the same product uuid p-9.
        QCOMPARE(product.variantUuid, std::nullopt);
        const StockChoice variant = french.at(10);
        QCOMPARE(variant.uuid, QStringLiteral("p-9"));
        QCOMPARE(variant.variantUuid, std::optional<QString>(QStringLiteral("v-9-l")));
        QCOMPARE(StockChoices(catalogue, QStringLiteral("ar")).label(9),
                 QStringLiteral("قميص بولو · PL-BL-M"));

        // Searched by the product's titles and codes (a product keeps its variants)
        // and by the variants' own codes, in list order.
        QCOMPARE(french.matching(QStringLiteral(" pl-bl ")), (QList<int>{9, 10}));
        QCOMPARE(french.matching(QStringLiteral("POLO")), (QList<int>{8, 9, 10}));
        QCOMPARE(french.matching(QStringLiteral("shirt")), (QList<int>{8, 9, 10}));
        QCOMPARE(french.matching(QStringLiteral("6130000000110")), QList<int>{10});
        QCOMPARE(french.matching(QStringLiteral("café")), QList<int>{0});
        QCOMPARE(french.matching(QString()).size(), 11);
        QVERIFY(french.matching(QStringLiteral("zzz")).isEmpty());
    }

    // From row to row the winning field is taken away, so the next in line has to step in: sku,
    // then size, then color.
    void aVariantIsLabelledBySkuElseSizeElseColor_data() {
        QTest::addColumn<QJsonObject>("variant");
        QTest::addColumn<QString>("label");
        const QString sku = QStringLiteral("sku"), size = QStringLiteral("size"),
                      color = QStringLiteral("color");
        QTest::newRow("sku") << QJsonObject{{sku, QStringLiteral("PL-1")},
                                            {size, QStringLiteral("M")},
                                            {color, QStringLiteral("Bleu")}}
                             << "Polo · PL-1";
        QTest::newRow("size") << QJsonObject{{size, QStringLiteral("M")},
                                             {color, QStringLiteral("Bleu")}}
                              << "Polo · M";
        QTest::newRow("a null sku is absent")
            << QJsonObject{{sku, QJsonValue::Null}, {color, QStringLiteral("Bleu")}}
            << "Polo · Bleu";
        // With nothing to show, the separator stays and the text after it is empty; the label does
        // not fall back to the uuid.
        QTest::newRow("none of them")
            << QJsonObject{{QStringLiteral("uuid"), QStringLiteral("v")}} << "Polo · ";
    }

    void aVariantIsLabelledBySkuElseSizeElseColor() {
        QFETCH(QJsonObject, variant);
        QFETCH(QString, label);
        QCOMPARE(stockChoiceLabel(QStringLiteral("Polo"), variant), label);
    }

    // Choices are indexes into the list of 11 entries: 0 is a plain product, 8 the product p-9
    // itself, 9 and 10 its variants. The sign comes from the remove flag and not from the typed
    // text, so "5" with remove gives -5.
    void anAdjustmentIsQueuedWithItsSignedDelta_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("quantityText");
        QTest::addColumn<QJsonObject>("payload"); // empty: nothing queued
        const QString product = QStringLiteral("productUuid"),
                      variant = QStringLiteral("variantUuid"), delta = QStringLiteral("delta");
        // A product chosen without a variant has no variantUuid key at all; the whole-object
        // comparison would also catch a null one.
        QTest::newRow("the product itself, add 5")
            << 8 << false << "5" << QJsonObject{{product, QStringLiteral("p-9")}, {delta, 5}};
        QTest::newRow("a variant, remove 5") << 10 << true << "5"
                                             << QJsonObject{{product, QStringLiteral("p-9")},
                                                            {variant, QStringLiteral("v-9-l")},
                                                            {delta, -5}};
        // Unlike a return, where an empty field means one unit, an adjustment without a number has
        // no default and is dropped.
        QTest::newRow("an empty quantity records nothing") << 0 << false << "" << QJsonObject();
        QTest::newRow("0 records nothing") << 9 << true << "0" << QJsonObject();
        QTest::newRow("too large for 64 bits records nothing")
            << 0 << false << "99999999999999999999" << QJsonObject();
    }

    void anAdjustmentIsQueuedWithItsSignedDelta() {
        QFETCH(int, choice);
        QFETCH(bool, remove);
        QFETCH(QString, quantityText);
        QFETCH(QJsonObject, payload);
        reg->dialogs->expect<StockAdjustmentRequest>(
            StockAdjustmentAnswer{choice, remove, quantityText});
        waitForTask(state()._showStockAdjustment());
        const StockAdjustmentRequest request =
            reg->dialogs->opened<StockAdjustmentRequest>().first();
        QCOMPARE(request.title, QStringLiteral("Ajustement de stock"));
        QCOMPARE(request.choices->size(), 11);

        const QJsonArray queued = outbox(*reg);
        // These rows still confirm the dialog, so the flow runs to its end and has to drop the
        // adjustment silently.
        if (payload.isEmpty()) {
            QVERIFY(queued.isEmpty());
            QCOMPARE(state().pendingCount(), 0);
            QCOMPARE(message(), QString());
            return;
        }
        QCOMPARE(queued.size(), 1);
        const QJsonObject operation = queued.first().toObject();
        QCOMPARE(operation.value(QStringLiteral("type")).toString(),
                 QStringLiteral("stock_adjustment"));
        QCOMPARE(operation.value(QStringLiteral("registerUuid")).toString(), QStringLiteral("r-1"));
        QCOMPARE(payloadOf(operation), payload);
        QCOMPARE(state().pendingCount(), 1);
        QCOMPARE(message(), QStringLiteral("Ajustement enregistré sur cette caisse."));
    }

    void theChoiceListFollowsTheLanguage() {
        reg->dialogs->expect<StockAdjustmentRequest>(std::nullopt);
        // The choices depend on the language as well as on the catalogue, so a list kept from
        // before this change would still show French labels.
        state().setLanguage(QStringLiteral("en"));
        waitForTask(state()._showStockAdjustment());
        const StockAdjustmentRequest request =
            reg->dialogs->opened<StockAdjustmentRequest>().first();
        QCOMPARE(request.title, QStringLiteral("Stock adjustment"));
        QCOMPARE(request.choices->label(0), QStringLiteral("Ground coffee 250 g"));
        QVERIFY(outbox(*reg).isEmpty());
    }

    void anEmptyCatalogueOpensNoAdjustment() {
        startWith({RegisterFixture::offline, QJsonArray(), RegisterFixture::sampleRecentSales()});
        waitForTask(state()._showStockAdjustment()); // no dialog, no message
        QCOMPARE(message(), QString());
    }

    // Cash sessions.

    void openTwiceCloseOnce() {
        // The register opens with 0, opens again with 5000 without closing, then closes once. The
        // stored key holds a single session, so the second opening replaces the first, and the
        // close names the second one.
        reg->dialogs->expect<CashAmountRequest>(QStringLiteral("0"));
        waitForTask(state()._openSession());
        const CashAmountRequest opening = reg->dialogs->opened<CashAmountRequest>().first();
        QCOMPARE(opening.title, QStringLiteral("Ouverture de caisse"));
        QCOMPARE(opening.fieldLabel, QStringLiteral("Fond de caisse (DA)"));
        QCOMPARE(opening.initialText, QStringLiteral("0"));
        QCOMPARE(opening.confirm, QStringLiteral("Ouvrir"));
        QCOMPARE(message(), QStringLiteral("Caisse ouverte."));
        // Read now, because the next opening overwrites the key and the payload check further down
        // still needs this uuid.
        const std::optional<QByteArray> first = openSession(*reg);
        QVERIFY(first);
        QVERIFY2(uuidForm.match(QString::fromUtf8(*first)).hasMatch(), first->constData());

        reg->dialogs->expect<CashAmountRequest>(QStringLiteral("5000"));
        waitForTask(state()._openSession());
        const std::optional<QByteArray> second = openSession(*reg);
        QVERIFY(second && *second != *first);

        reg->dialogs->expect<CashAmountRequest>(QString()); // an empty count is 0
        waitForTask(state()._closeSession());
        const CashAmountRequest closing = reg->dialogs->opened<CashAmountRequest>().last();
        QCOMPARE(closing.title, QStringLiteral("Clôture de caisse"));
        QCOMPARE(closing.initialText, QString());
        QCOMPARE(closing.confirm, QStringLiteral("Clôturer"));
        // The session ends on this register once the close is queued; it does not wait for the
        // synchronisation.
        QCOMPARE(openSession(*reg), std::nullopt);

        const QJsonArray queued = outbox(*reg);
        // Two openings and one close, in the order they were made; no close is added for the
        // replaced session.
        QCOMPARE(queued.size(), 3);
        const QString sessionUuid = QStringLiteral("sessionUuid");
        QCOMPARE(payloadOf(queued.at(0)), (QJsonObject{{sessionUuid, QString::fromUtf8(*first)},
                                                       {QStringLiteral("openingCash"), 0}}));
        QCOMPARE(payloadOf(queued.at(1)), (QJsonObject{{sessionUuid, QString::fromUtf8(*second)},
                                                       {QStringLiteral("openingCash"), 5000}}));
        QCOMPARE(payloadOf(queued.at(2)), (QJsonObject{{sessionUuid, QString::fromUtf8(*second)},
                                                       {QStringLiteral("countedCash"), 0}}));
        for (const QJsonValue& value : queued) {
            const QJsonObject operation = value.toObject();
            QVERIFY(uuidForm.match(operation.value(QStringLiteral("uuid")).toString()).hasMatch());
            QVERIFY(localTime.match(operation.value(QStringLiteral("occurredAt")).toString())
                        .hasMatch());
            QCOMPARE(operation.value(QStringLiteral("branchUuid")).toString(),
                     QStringLiteral("b-1"));
            // isNull() is false for a missing key, which reads as undefined, so the key has to be
            // present with an explicit null.
            QVERIFY(operation.value(QStringLiteral("cashierUuid")).isNull());
        }
        QCOMPARE(queued.at(2).toObject().value(QStringLiteral("type")).toString(),
                 QStringLiteral("session_close"));
        QCOMPARE(state().pendingCount(), 3);
        // After the two openings' messages.
        QTRY_COMPARE_WITH_TIMEOUT(
            message(), QStringLiteral("Clôture mise en attente de synchronisation."), 15000);

        // Nothing open any more: no dialog, nothing queued.
        waitForTask(state()._closeSession());
        QCOMPARE(outbox(*reg).size(), 3);
    }

    void aCancelledCloseLeavesTheSessionOpen() {
        reg->dialogs->expect<CashAmountRequest>(QStringLiteral("1500"));
        waitForTask(state()._openSession());
        const std::optional<QByteArray> open = openSession(*reg);
        reg->dialogs->expect<CashAmountRequest>(std::nullopt);
        waitForTask(state()._closeSession());
        QCOMPARE(openSession(*reg), open);
        QCOMPARE(outbox(*reg).size(), 1);

        reg->dialogs->expect<CashAmountRequest>(std::nullopt); // a cancelled opening: nothing
        waitForTask(state()._openSession());
        // A confirmed second opening would have replaced this uuid; a cancelled one may not touch
        // the stored key.
        QCOMPARE(openSession(*reg), open);
        QCOMPARE(outbox(*reg).size(), 1);
    }

    // Operations and alerts.

    void aRejectedOperationIsSetAsideOnlyWhenConfirmedByARoleThatMay_data() {
        // "confirmed" is the scripted answer and "setAside" the outcome. They differ only in the
        // cashier row, where the answer goes unused because the question may not come up.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("settings, confirmed") << QStringLiteral("settings") << true << true;
        QTest::newRow("catalogue, confirmed") << QStringLiteral("catalogue") << true << true;
        QTest::newRow("settings, declined") << QStringLiteral("settings") << false << false;
        QTest::newRow("cashier: never asked") << QStringLiteral("cashier") << true << false;
    }

    void aRejectedOperationIsSetAsideOnlyWhenConfirmedByARoleThatMay() {
        QFETCH(QString, role);
        QFETCH(bool, confirmed);
        QFETCH(bool, setAside);
        // Not startWith(), because it starts the screen at once and the identity, outbox and alert
        // below must be stored before start() reads them.
        reg.reset();
        reg = std::make_unique<RegisterFixture>();
        const QJsonObject identity = identityWithRole(role);
        reg->stores.seedJson(QStringLiteral("pos_identity"), identity);
        // The alert seeded below carries the same uuid, r-1, which ties its text to this operation
        // in the listing.
        const QJsonObject rejected{
            {QStringLiteral("uuid"), QStringLiteral("r-1")},
            {QStringLiteral("type"), QStringLiteral("return")},
            {QStringLiteral("occurredAt"), QStringLiteral("2026-12-15T09:05:03.007")},
            {QStringLiteral("payload"), QJsonObject{}}};
        reg->stores.seedJson(QStringLiteral("pos_outbox"), QJsonArray{rejected});
        reg->stores.seedJson(
            QStringLiteral("pos_sync_alerts"),
            QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                                   {QStringLiteral("status"), QStringLiteral("rejected")},
                                   {QStringLiteral("message"), QStringLiteral("déjà retourné")}}});
        reg->start();
        QTRY_COMPARE(state().pendingCount(), 1);

        reg->dialogs->expect<OutboxListing>(0);
        // No confirmation is scripted for the cashier, so asking for one anyway would be reported
        // as unexpected in cleanup().
        if (role != QStringLiteral("cashier"))
            reg->dialogs->expect<ConfirmationRequest>(confirmed);
        waitForTask(state()._onMenuChoice(QStringLiteral("outbox")));
        const OutboxListing listing = reg->dialogs->opened<OutboxListing>().first();
        QCOMPARE(listing.entries.size(), 1);
        QCOMPARE(listing.entries.first().canSetAside, role != QStringLiteral("cashier"));
        QCOMPARE(listing.entries.first().message,
                 QStringLiteral("Une opération POS doit être régularisée : déjà retourné"));

        // Setting aside moves the operation rather than deleting it: it leaves the outbox (1 to 0)
        // and appears under this key (0 to 1). While the key is absent the array is empty, so the
        // size check also serves the rows where nothing is set aside.
        const QJsonArray kept =
            reg->stores.storedJson(QStringLiteral("pos_set_aside_operations")).toArray();
        QCOMPARE(kept.size(), setAside ? 1 : 0);
        QCOMPARE(outbox(*reg).size(), setAside ? 0 : 1);
        QCOMPARE(state().pendingCount(), setAside ? 0 : 1);
        if (setAside) {
            QCOMPARE(message(), QStringLiteral("Opération mise de côté."));
            QCOMPARE(kept.first()[QStringLiteral("setAsideBy")][QStringLiteral("uuid")].toString(),
                     QStringLiteral("u-1"));
        }
    }

    void aFailedStoreIsShownAndChangesNothing() {
        // Armed after start-up has settled, so the one failure meets the opening's own write.
        reg->stores.preferencesBackend->failNextApplies(1);
        reg->dialogs->expect<CashAmountRequest>(QStringLiteral("100"));
        waitForTask(state()._openSession());
        // Neither half may survive alone: a session stored without its queued opening could later
        // be closed by an operation that names a session nobody announced.
        QCOMPARE(openSession(*reg), std::nullopt);
        QCOMPARE(state().pendingCount(), 0);
        QVERIFY(message() != QStringLiteral("Caisse ouverte."));
        QVERIFY(!message().isEmpty());
    }
};

// Runs on a QCoreApplication, which gives the waits an event loop without needing a display.
QTEST_GUILESS_MAIN(TestMenuFlows)
#include "test_menu_flows.moc"
