/*
 * Checks how the screen's state comes up from what a register has stored, and some helpers it uses
 * afterwards: error texts, the message queue, and language and money formatting. A start-up test
 * fills in-memory stores, builds a PosHomeState on them with scripted dialogs and calls start().
 * The stores must be filled before that call, because the restore reads them. The restore may go
 * on after start() has returned, so its results are awaited rather than read at once.
 */
#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"
#include "support/screen_services.h"
#include "support/scripted_dialogs.h"

#include "app/pos_home_state.h"
#include "core/http_error.h"
#include "core/json_read.h"
#include "core/store_error.h"
#include "core/wait_for.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

// Lets PosView be a column of a data table and be read back with QFETCH. The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(kavenori::PosView)

namespace {

// What a register may hold when it starts.
struct Seed {
    // Tests fill these by position, as in {true, true, false, false}, so a change in the order of
    // the fields would still compile and silently alter their meaning.
    bool identity = false;
    bool token = false;
    bool pin = false;
    bool activated = false;
};

// Only the four flags vary. Catalogue, branch, register and an outbox of two operations are stored
// in every case, so a pending count of 2 tells a test that the restored outbox has been read.
void seed(TestStores& stores, const Seed& what) {
    if (what.identity)
        stores.seedJson(QStringLiteral("pos_identity"), identityRecord(QStringLiteral("u-1")));
    if (what.token)
        stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("token"));
    // The key ends in u-1, the uuid of the identity stored above, as the PIN belongs to one user.
    if (what.pin)
        stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-1"), QStringLiteral("1234"));
    if (what.activated)
        stores.seedBoolean(QStringLiteral("pos_activated"), true);
    stores.seedJson(QStringLiteral("pos_catalogue"), smallCatalogue());
    stores.seedJson(QStringLiteral("pos_branch"),
                    QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                                {QStringLiteral("name"), QStringLiteral("Alger Centre")}});
    stores.seedJson(QStringLiteral("pos_register"),
                    QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")}});
    stores.seedJson(QStringLiteral("pos_outbox"),
                    QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-1")}},
                               QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-2")}}});
}

// No back office answers here: every request fails at once, as offline.
const QString offline = QStringLiteral("http://127.0.0.1:9/api/v1");

} // namespace

class TestPosHomeState : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedDialogs> dialogs;

private slots:
    void init() { dialogs = std::make_shared<ScriptedDialogs>(); }

    void cleanup() {
        QVERIFY2(dialogs->unexpected().isEmpty(), qPrintable(dialogs->unexpected().join(u',')));
        QCOMPARE(dialogs->unused(), 0);
    }

    void startsOnTheSignInViewInFrench() {
        TestStores stores;
        PosHomeState state(offline, screenServices(stores, true, dialogs));
        QCOMPARE(state.view(), PosView::SignIn);
        QCOMPARE(state.language(), QStringLiteral("fr"));
        // Attached before start(), since a signal emitted inside that call would otherwise be
        // missed.
        QSignalSpy changed(&state, &PosHomeState::changed);
        state.start();
        QTRY_VERIFY(!changed.isEmpty()); // the restore may finish inside start() or after it
        QCOMPARE(state.view(), PosView::SignIn);
        QCOMPARE(state.pendingCount(), 0);
    }

    // A screen closed while its start-up restore still waits on the stores: the
    // restore stops there and touches nothing of the screen again (the address
    // sanitizer build reports any use of it).
    void aScreenClosedDuringItsRestoreIsLeftAlone() {
        TestStores stores;
        seed(stores, {true, true, true, true});
        // Taken before the services are built, so it is the count without any share held by the
        // screen or its restore.
        const long unshared = stores.stores.preferences.use_count();
        auto state = std::make_unique<PosHomeState>(offline, screenServices(stores, true, dialogs));
        state->start();
        // These seeds lead to the lock view once restored, so still seeing the sign-in view proves
        // that the restore has not finished when the screen is destroyed.
        QCOMPARE(state->view(), PosView::SignIn); // the restore waits on the stores
        state.reset();
        // The restore holds the stores until it ends.
        QTRY_COMPARE(stores.stores.preferences.use_count(), unshared);
    }

    // The catalogue kept from the last session (seconds to read and index at a
    // million products) loads behind a screen that already opens: the lock view
    // takes the PIN meanwhile, and scans wait for the catalogue, in order, instead
    // of being called unknown.
    void theScreenOpensWhileTheStoredCatalogueLoads() {
        TestStores stores;
        seed(stores, {true, true, true, true});
        // Only this key is held back; the other reads go on, so the view can be chosen while the
        // catalogue is still missing.
        stores.preferencesBackend->holdReadsOf(QStringLiteral("pos_catalogue"));
        // Also frees the reads when a check fails and returns early. Locals go in reverse order:
        // the state first, then this guard, then the stores it refers to.
        const auto release = qScopeGuard([&stores] { stores.preferencesBackend->releaseReads(); });
        PosHomeState state(offline, screenServices(stores, true, dialogs));
        state.start();
        QTRY_COMPARE(state.view(), PosView::Lock);
        QVERIFY(state.catalogueLoading());
        dialogs->expect<PinDialogTexts>(QStringLiteral("1234"));
        waitForTask(state._unlock());
        QCOMPARE(state.view(), PosView::Selling);

        // The first code belongs to p-2 and the second to p-1, so the cart order below shows that
        // waiting scans are replayed in the order they came.
        state.scanned(QStringLiteral("6130000000028"));
        state.scanned(QStringLiteral("CAF-250"));
        QCOMPARE(state.messages().current().value_or(QString()),
                 QStringLiteral("Code scanné mis en attente : il sera ajouté dès que le "
                                "catalogue sera chargé."));
        QCOMPARE(state.cart().size(), 0);
        QVERIFY(state.catalogueLoading());

        stores.preferencesBackend->releaseReads();
        QTRY_VERIFY(!state.catalogueLoading());
        QCOMPARE(state.products().size(), smallCatalogue().size());
        QTRY_COMPARE(state.cart().size(), 2);
        QCOMPARE(json::uuidText(state.cart().lines().at(0).product), QStringLiteral("p-2"));
        QCOMPARE(json::uuidText(state.cart().lines().at(1).product), QStringLiteral("p-1"));
    }

    // No token gives the sign-in view, whatever else is stored. A stored PIN then gives the lock
    // view, and only without one does activation decide between selling and the activation view.
    void theViewRuleFollowsTheRestoredStores_data() {
        QTest::addColumn<bool>("identity");
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<bool>("activated");
        QTest::addColumn<PosView>("view");
        QTest::newRow("identity but signed out")
            << true << false << true << true << PosView::SignIn;
        QTest::newRow("identity and PIN: locked") << true << true << true << true << PosView::Lock;
        QTest::newRow("locked even before activation")
            << true << true << true << false << PosView::Lock;
        QTest::newRow("signed in, never activated")
            << true << true << false << false << PosView::Activation;
        // The PIN is asked for first; offline, the cached branch and register keep
        // the register selling.
        QTest::newRow("activated without a PIN")
            << true << true << false << true << PosView::Selling;
    }

    void theViewRuleFollowsTheRestoredStores() {
        QFETCH(bool, identity);
        QFETCH(bool, token);
        QFETCH(bool, pin);
        QFETCH(bool, activated);
        QFETCH(PosView, view);
        TestStores stores;
        seed(stores, {identity, token, pin, activated});
        // True only for the last row, {true, true, false, true}. The row that was never activated
        // has no PIN either, but it stops at the activation view without being asked.
        const bool asksForPin = identity && token && !pin && activated;
        if (asksForPin)
            dialogs->expect<PinDialogTexts>(QStringLiteral("4321"));
        PosHomeState state(offline, screenServices(stores, true, dialogs));
        state.start();
        // Awaited first because the view starts as SignIn: in the signed-out row the view check
        // alone would pass before anything was restored.
        QTRY_COMPARE(state.pendingCount(), 2);
        QTRY_COMPARE(state.view(), view);
        QTRY_VERIFY(!state.catalogueLoading());
        QCOMPARE(state.products().toArray(), smallCatalogue());
        QCOMPARE(state.branch()->value(QStringLiteral("name")).toString(),
                 QStringLiteral("Alger Centre"));
        QCOMPARE(state.register_()->value(QStringLiteral("uuid")).toString(),
                 QStringLiteral("r-1"));
        if (asksForPin) {
            QCOMPARE(dialogs->opened<PinDialogTexts>().first().title,
                     QStringLiteral("Créer votre code hors ligne"));
            QCOMPARE(stores.secure->values.value(QStringLiteral("pos_offline_pin_u-1")),
                     QStringLiteral("4321"));
        }
    }

    void anActivatedRegisterAsksToKeepItsData_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("kept") << true;
        QTest::newRow("may be cleared") << false;
    }

    void anActivatedRegisterAsksToKeepItsData() {
        QFETCH(bool, answer);
        TestStores stores;
        seed(stores, {true, true, true, true});
        PosHomeState state(offline, screenServices(stores, answer, dialogs));
        // No value means not asked yet, which differs from a refusal: false is an answer and must
        // come through as such.
        QVERIFY(!state.persistentStorage().has_value());
        state.start();
        QTRY_VERIFY(state.persistentStorage().has_value());
        QCOMPARE(*state.persistentStorage(), answer);
        QCOMPARE(state.storeUuid(), std::optional<QString>(QStringLiteral("s-1")));
        QVERIFY(state.activated());
    }

    void anUnreadableOutboxIsKeptAsideAndTheRegisterStarts() {
        TestStores stores;
        seed(stores, {true, true, false, false});
        // Cut off before the closing brace and bracket, so it does not parse. It has to follow
        // seed(), which writes a readable outbox under the same key.
        stores.seedText(QStringLiteral("pos_outbox"), "[{\"uuid\":\"op-1\"");
        PosHomeState state(offline, screenServices(stores, true, dialogs));
        state.start();
        QTRY_COMPARE(state.view(), PosView::Activation);
        QCOMPARE(state.pendingCount(), 0);
        bool keptAside = false;
        // The rest of the key is left open, but the text must be kept byte for byte, as it may
        // still hold operations that were not sent.
        for (const auto& [key, value] : stores.preferencesBackend->values().asKeyValueRange())
            keptAside |= key.startsWith(QStringLiteral("pos_outbox_unreadable_")) &&
                         value.text == "[{\"uuid\":\"op-1\"";
        QVERIFY(keptAside);
    }

    void theTimerTicksEveryTwentySecondsFromTheStart() {
        TestStores stores;
        PosHomeState state(offline, screenServices(stores, true, dialogs));
        QVERIFY(!state.syncTimer().isActive());
        state.start();
        // Checked without waiting: the timer has to run when start() returns, whatever the restore
        // is still doing.
        QVERIFY(state.syncTimer().isActive());
        QCOMPARE(state.syncTimer().interval(), 20000);
        QVERIFY(!state.syncTimer().isSingleShot());
    }

    // The text is picked in this order: the server's message, the client's description, a fixed
    // network text. The body counts only when it is JSON with a message that is not null; a number
    // is turned into text, 42 into "42".
    void readError_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("text");
        QTest::newRow("server message") << QByteArray(R"({"message":"Identifiants invalides"})")
                                        << QStringLiteral("Host requires authentication")
                                        << QStringLiteral("Identifiants invalides");
        QTest::newRow("message as a number")
            << QByteArray(R"({"message":42})") << QString() << QStringLiteral("42");
        QTest::newRow("null message: the client's description")
            << QByteArray(R"({"message":null})") << QStringLiteral("Connection refused")
            << QStringLiteral("Connection refused");
        QTest::newRow("a page instead of JSON")
            << QByteArray("<html>502</html>") << QStringLiteral("Bad gateway")
            << QStringLiteral("Bad gateway");
        QTest::newRow("nothing at all")
            << QByteArray() << QString() << QStringLiteral("Erreur réseau");
    }

    void readError() {
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        QFETCH(QString, text);
        QCOMPARE(PosHomeState::_readError(HttpError(std::nullopt, body, description)), text);
    }

    void readErrorOfOtherFailures() {
        // The leading "Bad state: " is cut off, leaving only the sentence meant for the cashier.
        QCOMPARE(PosHomeState::_readError(
                     std::runtime_error("Bad state: Ce compte ne possède aucune boutique.")),
                 QStringLiteral("Ce compte ne possède aucune boutique."));
        QCOMPARE(PosHomeState::_readError(StoreError(QStringLiteral("disque plein"))),
                 QStringLiteral("disque plein"));
    }

    void messagesShowOneAtATime() {
        TestStores stores;
        PosHomeState state(offline, screenServices(stores, true, dialogs));
        QSignalSpy shown(&state.messages(), &MessageQueue::currentChanged);
        state._message(QStringLiteral("Vente enregistrée sur cette caisse."));
        state._message(QStringLiteral("Code incorrect."));
        QCOMPARE(state.messages().current(),
                 std::optional<QString>(QStringLiteral("Vente enregistrée sur cette caisse.")));
        // The message on display is not counted: two were sent, one shows and one waits.
        QCOMPARE(state.messages().waiting(), 1);
        // wait() returns at the next change, so the added 10000 is only slack for a slow machine.
        QVERIFY(shown.wait(MessageQueue::displayTime.count() + 10000));
        QCOMPARE(state.messages().current(),
                 std::optional<QString>(QStringLiteral("Code incorrect.")));
        QVERIFY(shown.wait(MessageQueue::displayTime.count() + 10000));
        QCOMPARE(state.messages().current(), std::nullopt);
    }

    void textsFollowTheLanguage() {
        TestStores stores;
        PosHomeState state(offline, screenServices(stores, true, dialogs));
        QSignalSpy changed(&state, &PosHomeState::changed);
        state.setLanguage(QStringLiteral("ar"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(state._rtl());
        // The left-to-right mark (U+200E) keeps the minus sign in front of the digits in
        // right-to-left text; without it the sign could be drawn on the other side.
        QCOMPARE(state._money(-1500), QStringLiteral("\u200E-1,500 DA"));
        QCOMPARE(state._title(smallCatalogue().first().toObject()),
                 QStringLiteral("قهوة مطحونة 250 غ"));
    }
};

QTEST_GUILESS_MAIN(TestPosHomeState)
#include "test_pos_home_state.moc"
