// The screen's synchronisation pass against a scripted back office: its guards,
// one alert message per pass, the alert texts, and passes that never overlap.

#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"
#include "support/screen_services.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_server.h"

#include "app/pending_count.h"
#include "app/pos_home_state.h"
#include "core/wait_for.h"

#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// Builds one entry in the shape kept under pos_sync_alerts. The last two parameters are QJsonValue
// rather than QString so that a test can pass QJsonValue(), which stores the key with a JSON null.
QJsonObject alert(const QString& uuid, const QString& status, const QJsonValue& message,
                  const QJsonValue& saleNumber) {
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("status"), status},
            {QStringLiteral("message"), message},
            {QStringLiteral("saleNumber"), saleNumber}};
}

// Answers every pull with nothing new and every upload with the given results.
ScriptedServer::Script quietOffice(QJsonArray* results = nullptr) {
    // The lambda keeps the pointer, not a copy, and reads the array anew at each upload. The array
    // must therefore outlive the server: declare it before the Register, as
    // aPassUploadsPullsAndReloads() does. A null pointer means an empty results list.
    return [results](const RecordedRequest& request) -> std::optional<ScriptedAnswer> {
        if (request.path.endsWith(QStringLiteral("/pos/operations")))
            return ScriptedAnswer::data(
                {{QStringLiteral("results"), results ? *results : QJsonArray()}});
        return ScriptedAnswer::data({});
    };
}

// A register signed in, activated and unlocked, with its branch cached.
struct Register {
    TestStores stores;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    ScriptedServer server;
    // Declared last so that it is destroyed first, while the server, the dialogs and the stores it
    // was built with still exist.
    std::unique_ptr<PosHomeState> state;

    // Only seeds the stores and creates no screen. A test can still add to these values or take
    // some away before the state is made and reads them.
    explicit Register(ScriptedServer::Script script) : server(std::move(script)) {
        stores.seedJson(QStringLiteral("pos_identity"), identityRecord());
        stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("token"));
        // Must equal the PIN that startUnlocked() hands to the dialog, otherwise the screen does
        // not reach the selling view.
        stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-1"), QStringLiteral("1234"));
        stores.seedBoolean(QStringLiteral("pos_activated"), true);
        stores.seedJson(QStringLiteral("pos_branch"),
                        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}});
        stores.seedJson(QStringLiteral("pos_register"),
                        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")}});
    }

    // Starts the screen and unlocks it with the PIN (the branch load fails: no
    // branches are scripted).
    void startUnlocked() {
        // The state is created here, not in the constructor, so whatever a test seeds before this
        // call is already stored when start() runs.
        state =
            std::make_unique<PosHomeState>(server.baseUrl(), screenServices(stores, true, dialogs));
        state->start();
        QTRY_COMPARE(state->view(), PosView::Lock);
        // Waits until the start-up request has reached the server. A test may change the script
        // right after this helper, and a late branch request would then be held or counted along
        // with those of the pass.
        QTRY_VERIFY(!server.requestsTo(QStringLiteral("/pos/branches")).isEmpty());
        // The answer has to be queued before _unlock() runs, because waitForTask() returns only
        // once the whole unlocking, PIN dialog included, is over.
        dialogs->expect<PinDialogTexts>(QStringLiteral("1234"));
        waitForTask(state->_unlock());
        QCOMPARE(state->view(), PosView::Selling);
    }

    // Counts uploads as they arrive, answered or not: an upload still held by the script already
    // counts as one.
    qsizetype uploads() const {
        return server.requestsTo(QStringLiteral("/pos/operations")).size();
    }
};

} // namespace

// Every test builds its own stores, so no state passes from one to the next and they can run in
// any order. A slot ending in _data supplies the rows for the slot of the same name.
class TestSyncPass : public QObject {
    Q_OBJECT

private slots:
    void aPassUploadsPullsAndReloads() {
        // The uuid matches the operation seeded in the outbox below. This accepted result is what
        // lets the pass take the operation off the queue, bringing the pending count from 1 to 0.
        QJsonArray results{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-1")},
                                       {QStringLiteral("status"), QStringLiteral("accepted")}}};
        Register till(quietOffice(&results));
        till.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-1")}}});
        till.startUnlocked();
        // Both values are checked before the pass, so that the opposite values at the end can only
        // come from the pass itself.
        QCOMPARE(till.state->pendingCount(), 1);
        QVERIFY(!till.state->online());
        waitForTask(till.state->_sync());
        QCOMPARE(till.uploads(), 1);
        QCOMPARE(till.server.requestsTo(QStringLiteral("/pos/changes")).size(), 1);
        QCOMPARE(till.state->pendingCount(), 0);
        QVERIFY(till.state->online());
    }

    void aFailedPassOnlyMarksTheRegisterOffline() {
        // Every request gets the 502, those of start-up included. Unlocking still succeeds, since
        // it relies on the seeded stores and not on an answer from the server.
        Register till([](const RecordedRequest&) {
            return std::optional(ScriptedAnswer::json(
                502, {{QStringLiteral("message"), QStringLiteral("passerelle")}}));
        });
        till.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-1")}}});
        till.startUnlocked();
        waitForTask(till.state->_sync());
        QVERIFY(!till.state->online());
        // The operation is still queued after the failure, and the line below checks that the
        // cashier is shown no message about it.
        QCOMPARE(till.state->pendingCount(), 1);
        QVERIFY(!till.state->messages().current());
    }

    // The "locked" row has no branch of its own in the test: a started screen stays locked until
    // _unlock() is called, and this test never calls it.
    void thePassDoesNothingUnlessSellingIsPossible_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("locked") << QStringLiteral("locked");
        QTest::newRow("signed out") << QStringLiteral("signed out");
        QTest::newRow("never activated") << QStringLiteral("never activated");
        QTest::newRow("while signing in") << QStringLiteral("signing in");
    }

    void thePassDoesNothingUnlessSellingIsPossible() {
        QFETCH(QString, situation);
        Register till(quietOffice());
        till.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-1")}}});
        // Emptying the secure store removes the access token and the PIN together.
        if (situation == QStringLiteral("signed out"))
            till.stores.secure->values.clear();
        if (situation == QStringLiteral("never activated")) {
            // The flag and the PIN are both undone, as the Register constructor seeds both.
            till.stores.seedBoolean(QStringLiteral("pos_activated"), false);
            till.stores.secure->values.remove(QStringLiteral("pos_offline_pin_u-1"));
        }
        till.state = std::make_unique<PosHomeState>(
            till.server.baseUrl(), screenServices(till.stores, true, till.dialogs));
        till.state->start();
        // Waits for the count rather than for a view, because the situations do not share one. It
        // also proves that an operation is waiting, so a pass that sends nothing was stopped by
        // its guard and not by an empty outbox.
        QTRY_COMPARE(till.state->pendingCount(), 1);
        // Stays empty except in the sign-in row, where it keeps the unfinished task alive until
        // the test ends.
        std::optional<QCoro::Task<>> signingIn;
        if (situation == QStringLiteral("signing in")) {
            // An empty optional leaves the request unanswered, so the sign-in cannot complete and
            // signingIn() stays true while the pass is tried.
            till.server.setScript(
                [](const RecordedRequest&) { return std::optional<ScriptedAnswer>(); });
            signingIn.emplace(till.state->_login());
            QTRY_VERIFY(till.state->signingIn());
        }
        // Start-up differs between the rows, so the test compares with the values just before the
        // pass instead of fixed ones. A pass that is turned away must not count as a failed one
        // either: the online flag keeps its value.
        const bool onlineBefore = till.state->online();
        const qsizetype requestsBefore = till.server.requests().size();
        waitForTask(till.state->_sync());
        QCOMPARE(till.server.requests().size(), requestsBefore);
        QCOMPARE(till.state->online(), onlineBefore);
    }

    void oneAlertPerPassNewestFirst() {
        Register till(quietOffice());
        // The newest alert stands first in the stored list. The first pass shows "second", the
        // next puts "first" in the waiting line, and the third finds both already shown. That
        // leaves one current message and one waiting; a repeat would make it two waiting.
        till.stores.seedJson(QStringLiteral("pos_sync_alerts"),
                             QJsonArray{alert(QStringLiteral("b"), QStringLiteral("rejected"),
                                              QStringLiteral("second"), QJsonValue()),
                                        alert(QStringLiteral("a"), QStringLiteral("rejected"),
                                              QStringLiteral("first"), QJsonValue())});
        till.startUnlocked();
        waitForTask(till.state->_sync());
        waitForTask(till.state->_sync());
        waitForTask(till.state->_sync()); // nothing left to show
        QCOMPARE(till.state->messages().current(),
                 std::optional<QString>(
                     QStringLiteral("Une opération POS doit être régularisée : second")));
        QCOMPARE(till.state->messages().waiting(), 1);

        // A restart forgets what was shown: the newest comes again, once.
        Register restarted(quietOffice());
        // The alerts are copied from the first register's store, where they remain after being
        // shown. What has been shown is remembered only by the running state, which is new here.
        restarted.stores.seedJson(QStringLiteral("pos_sync_alerts"),
                                  till.stores.storedJson(QStringLiteral("pos_sync_alerts")));
        restarted.startUnlocked();
        waitForTask(restarted.state->_sync());
        QCOMPARE(restarted.state->messages().current(),
                 std::optional<QString>(
                     QStringLiteral("Une opération POS doit être régularisée : second")));
    }

    void alertTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QString>("text");
        // The status picks the sentence: "rejected" asks for a review and quotes the message,
        // while "accepted" and "duplicate" both report a stock conflict and quote the sale number.
        const QJsonObject rejected = alert(QStringLiteral("r"), QStringLiteral("rejected"),
                                           QStringLiteral("Vente inconnue."), QJsonValue());
        const QJsonObject bare =
            alert(QStringLiteral("r"), QStringLiteral("rejected"), QJsonValue(), QJsonValue());
        const QJsonObject conflict = alert(QStringLiteral("c"), QStringLiteral("accepted"),
                                           QJsonValue(), QStringLiteral("V-000042"));
        const QJsonObject unnumbered =
            alert(QStringLiteral("c"), QStringLiteral("duplicate"), QJsonValue(), QJsonValue());
        QTest::newRow("rejected fr")
            << QStringLiteral("fr") << rejected
            << QStringLiteral("Une opération POS doit être régularisée : Vente inconnue.");
        // The French message keeps its own direction in the Arabic line: isolated.
        QTest::newRow("rejected ar")
            << QStringLiteral("ar") << rejected
            << QStringLiteral("يجب تسوية عملية نقطة بيع: \u2068Vente inconnue.\u2069");
        // A null message adds nothing after the prefix, so the expected text ends with the colon
        // and its space.
        QTest::newRow("rejected en, no message")
            << QStringLiteral("en") << bare << QStringLiteral("A POS operation needs review: ");
        QTest::newRow("conflict fr")
            << QStringLiteral("fr") << conflict
            << QStringLiteral("Conflit de stock à régulariser pour V-000042.");
        QTest::newRow("conflict ar") << QStringLiteral("ar") << conflict
                                     << QStringLiteral("يجب تسوية تعارض المخزون للبيع V-000042.");
        QTest::newRow("conflict fr, no number")
            << QStringLiteral("fr") << unnumbered
            << QStringLiteral("Conflit de stock à régulariser pour une vente.");
        // French and English put "une vente" and "a sale" in place of a missing number. Arabic
        // puts nothing, which leaves the space before the full stop, and the comparison is exact.
        QTest::newRow("conflict ar, no number")
            << QStringLiteral("ar") << unnumbered
            << QStringLiteral("يجب تسوية تعارض المخزون للبيع .");
        QTest::newRow("conflict en, no number")
            << QStringLiteral("en") << unnumbered
            << QStringLiteral("Stock conflict needs review for a sale.");
    }

    void alertTexts() {
        QFETCH(QString, language);
        QFETCH(QJsonObject, stored);
        QFETCH(QString, text);
        Register till(quietOffice());
        till.stores.seedJson(QStringLiteral("pos_sync_alerts"), QJsonArray{stored});
        till.startUnlocked();
        // Must come before the pass that puts the message up. Without this call the texts are
        // French, as oneAlertPerPassNewestFirst() shows.
        till.state->setLanguage(language);
        waitForTask(till.state->_sync());
        QCOMPARE(till.state->messages().current(), std::optional(text));
    }

    void passesAskedForDuringAPassShareOneFollowUp() {
        Register till(
            [](const RecordedRequest&) { return std::optional<ScriptedAnswer>(); }); // held
        till.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-1")}}});
        // Start-up runs with answers; requests are held only from the next change of script, so
        // the one held below belongs to the first pass.
        till.server.setScript(quietOffice());
        till.startUnlocked();
        till.server.setScript(
            [](const RecordedRequest&) { return std::optional<ScriptedAnswer>(); });
        // The task is kept instead of waited for: it cannot finish while its upload is held, and
        // waiting here would block the test.
        auto first = till.state->_sync();
        QTRY_COMPARE(till.server.heldCount(), 1);
        auto tick = till.state->_sync();
        auto command = till.state->_sync();
        QCOMPARE(till.uploads(), 1); // held off while the first pass runs
        // The script has to change before the release. Otherwise the rest of the first pass and
        // the whole follow-up would be held too, and the waits below would not end.
        till.server.setScript(quietOffice());
        till.server.release(ScriptedAnswer::data({{QStringLiteral("results"), QJsonArray()}}));
        waitForTask(std::move(first));
        waitForTask(std::move(tick));
        waitForTask(std::move(command));
        // The held upload is the first and the shared follow-up is the second. If each request had
        // its own pass, the count would be 3.
        QCOMPARE(till.uploads(), 2); // one follow-up for both
    }

    // A pass counts the outbox while a sale is being stored; the sale's own count
    // can reach the screen first (a read already finished resumes its caller at once).
    void aCountReadBeforeAnOperationNeverReplacesOneReadAfter() {
        TestStores stores;
        const auto repo =
            std::make_shared<PosRepository>(QStringLiteral("http://127.0.0.1:9"), stores.stores);
        PendingCount shown;
        // This reading starts before the operation is stored but is collected after the later one,
        // which reproduces a result that arrives late. Its count of 0 below confirms what it saw.
        auto before = shown.read(repo);
        waitForTask(repo->enqueue(QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-1")}}));
        const PendingCount::Reading after = waitForTask(shown.read(repo));
        const PendingCount::Reading earlier = waitForTask(std::move(before));
        QCOMPARE(earlier.count, 0);
        QCOMPARE(after.count, 1);
        // The newer reading is taken first and sets the value to 1. The older one, with its 0,
        // must then be passed over although it is handed in last.
        shown.take(after);
        shown.take(earlier);
        QCOMPARE(shown.value(), 1);
        shown.take(PendingCount::Reading{}); // a flow that never read
        QCOMPARE(shown.value(), 1);
    }
};

// Runs the tests under a QCoreApplication, which gives the event loop that the waits and the
// server need without a display. The moc include that follows is required because the Q_OBJECT
// class is declared in a source file.
QTEST_GUILESS_MAIN(TestSyncPass)
#include "test_sync_pass.moc"
