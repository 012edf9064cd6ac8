// The screen's flows against the reference back office, with scripted dialogs:
// sign-in and activation, the offline PIN and the lock, branches, sign-out.

#include "backoffice_fixture.h"
#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"
#include "support/screen_services.h"
#include "support/scripted_dialogs.h"

#include "app/pos_home_state.h"
#include "core/wait_for.h"

#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;
using kavenori::backoffice::testing::BackOfficeFixture;

// Lets a PosView travel in a QVariant, which is how theLockAtStart() receives its column of
// expected views. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(kavenori::PosView)

namespace {

// A loopback port where no server is expected to listen, so requests fail on the machine itself
// and a register given this address behaves as one without network.
const QString offline = QStringLiteral("http://127.0.0.1:9/api/v1");

} // namespace

// Each test builds its register with screen() over stores that outlive it. Building a second one
// over the same stores therefore plays a restart: what was stored is found again, what was only in
// memory is gone. The tests choose between the office's address and the offline one to decide
// whether that restart meets a server.
class TestScreenFlows : public QObject {
    Q_OBJECT

    std::unique_ptr<BackOfficeFixture> office;
    // Shared with each register of the test, so the record of opened dialogs spans restarts and
    // cleanup() can judge the whole test.
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TestStores> stores;

    // Returns without waiting for the load that start() sets off, so callers poll with QTRY macros
    // for the view they need before they go on.
    std::unique_ptr<PosHomeState> screen(const QString& baseUrl) {
        auto state =
            std::make_unique<PosHomeState>(baseUrl, screenServices(*stores, true, dialogs));
        state->start();
        return state;
    }

    // A register that signed in and activated once, then was closed.
    void signInOnce(bool withPin) {
        // With false, no PIN is kept yet and the sign-in asks for one: 2468 is then the code the
        // later unlocks have to match. Scripting it when no dialog opens would leave an unused
        // answer and fail cleanup().
        if (!withPin)
            dialogs->expect<PinDialogTexts>(QStringLiteral("2468"));
        // Local to this helper, so the register is destroyed on return and only the contents of
        // the stores remain for the next one.
        auto state = screen(office->server.baseUrl());
        state->setEmail(office->email);
        state->setPassword(office->password);
        waitForTask(state->_login());
        QVERIFY2(!state->loginError(), qPrintable(state->loginError().value_or(QString())));
        QCOMPARE(state->view(), PosView::Selling);
    }

private slots:
    void init() {
        office = std::make_unique<BackOfficeFixture>();
        QVERIFY(office->started());
        dialogs = std::make_shared<ScriptedDialogs>();
        stores = std::make_unique<TestStores>();
    }

    void cleanup() {
        // Catches dialogs that opened without a scripted answer; the next check catches answers
        // whose dialog never opened, such as a PIN asked for once too few.
        QVERIFY2(dialogs->unexpected().isEmpty(), qPrintable(dialogs->unexpected().join(u',')));
        QCOMPARE(dialogs->unused(), 0);
    }

    void signingInActivatesAndAsksForAPinOnce() {
        // Queued before the register exists, so it is already waiting when the load that follows
        // the sign-in starts a pass.
        stores->seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("queued")}}});
        auto state = screen(office->server.baseUrl());
        // The spaces around the address must not matter: the sign-in below succeeds only if they
        // are dropped on the way.
        state->setEmail(QStringLiteral("  ") + office->email + QStringLiteral(" "));
        state->setPassword(office->password);
        // The PIN is text, not a number: its leading zero has to survive, as the comparison with
        // "0852" below shows.
        dialogs->expect<PinDialogTexts>(QStringLiteral("0852"));
        waitForTask(state->_login());
        QCOMPARE(state->view(), PosView::Selling);
        QVERIFY(state->online());
        QVERIFY(!state->signingIn());
        QCOMPARE(state->storeUuid(), std::optional(office->store));
        QCOMPARE(state->pin(), std::optional<QString>(QStringLiteral("0852")));
        QCOMPARE(state->branches().size(), 2);
        QVERIFY(!state->products().isEmpty());
        QCOMPARE(state->pendingCount(),
                 1); // the pass the load starts does nothing during the sign-in

        // Next time, the same user finds the PIN kept: no dialog.
        waitForTask(state->_logout());
        QCOMPARE(state->view(), PosView::SignIn);
        waitForTask(state->_login());
        QCOMPARE(state->view(), PosView::Selling);
        // One PIN dialog for two sign-ins: the sign-out kept the code.
        QCOMPARE(dialogs->opened<PinDialogTexts>().size(), 1);
    }

    void aRefusedSignInShowsWhyAndKeepsTheFields() {
        auto state = screen(office->server.baseUrl());
        state->setEmail(office->email);
        state->setPassword(QStringLiteral("wrong"));
        waitForTask(state->_login());
        QCOMPARE(state->view(), PosView::SignIn);
        QCOMPARE(state->loginError(),
                 std::optional<QString>(QStringLiteral("Identifiants invalides.")));
        // A refusal leaves the typed password in place, so the user can correct it instead of
        // starting over.
        QCOMPARE(state->password(), QStringLiteral("wrong"));
        QVERIFY(!state->signingIn());

        // The next attempt clears the line as soon as it starts.
        state->setPassword(office->password);
        dialogs->expect<PinDialogTexts>(QStringLiteral("1111"));
        // The task is kept and not awaited yet, so the next two checks see the state right after
        // the call, while the server's answer is still to come. It is then moved into
        // waitForTask() to finish.
        auto second = state->_login();
        QVERIFY(!state->loginError());
        QVERIFY(state->signingIn());
        waitForTask(std::move(second));
        QCOMPARE(state->view(), PosView::Selling);
    }

    void anAccountWithoutStoreCannotSignIn_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("fr") << QStringLiteral("fr")
                            << QStringLiteral("Ce compte ne possède aucune boutique.");
        QTest::newRow("ar") << QStringLiteral("ar") << QStringLiteral("هذا الحساب لا يملك متجراً.");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("This account has no store.");
    }

    void anAccountWithoutStoreCannotSignIn() {
        QFETCH(QString, language);
        QFETCH(QString, message);
        // A user created with valid credentials but no store, so the refusal can only come from
        // the missing store and not from the password.
        office->server.createUser(QStringLiteral("seul@example.dz"),
                                  QStringLiteral("sans-boutique"), QStringLiteral("Seul"));
        auto state = screen(office->server.baseUrl());
        // Set before the sign-in, because the message is compared in the language that is current
        // when the attempt fails.
        state->setLanguage(language);
        state->setEmail(QStringLiteral("seul@example.dz"));
        state->setPassword(QStringLiteral("sans-boutique"));
        waitForTask(state->_login());
        QCOMPARE(state->loginError(), std::optional(message));
        QCOMPARE(state->view(), PosView::SignIn);
    }

    void signingInOfflineShowsTheNetworkFailure() {
        auto state = screen(offline);
        state->setEmail(office->email);
        state->setPassword(office->password);
        waitForTask(state->_login());
        QVERIFY(state->loginError().has_value());
        // An error that is set but empty would show a blank line, so having a value is not enough.
        QVERIFY(!state->loginError()->isEmpty());
        QCOMPARE(state->view(), PosView::SignIn);
    }

    void theLockAtStart_data() {
        QTest::addColumn<bool>("network");
        QTest::addColumn<PosView>("view");
        QTest::newRow("the server answers: unlocked by the load") << true << PosView::Selling;
        QTest::newRow("offline: the PIN is needed") << false << PosView::Lock;
    }

    void theLockAtStart() {
        QFETCH(bool, network);
        QFETCH(PosView, view);
        signInOnce(false);
        auto state = screen(network ? office->server.baseUrl() : offline);
        QTRY_COMPARE(state->view(), PosView::Lock); // a kept identity and PIN start locked
        // When offline this passes at once, as the view is already Lock. With a server it waits
        // for the load to succeed and move the register on to Selling.
        QTRY_COMPARE(state->view(), view);
        QCOMPARE(state->online(), network);
        if (!network) {
            // Three answers for the three _unlock() calls, in this order: a code one digit off, an
            // empty one, then the right one. The register has to stay locked through the first
            // two.
            dialogs->expect<PinDialogTexts>(QStringLiteral("2469"));
            dialogs->expect<PinDialogTexts>(QString());
            dialogs->expect<PinDialogTexts>(QStringLiteral("2468"));
            waitForTask(state->_unlock());
            waitForTask(state->_unlock());
            QCOMPARE(state->view(), PosView::Lock);
            QCOMPARE(state->messages().current(),
                     std::optional<QString>(QStringLiteral("Code incorrect.")));
            waitForTask(state->_unlock());
            QCOMPARE(state->view(), PosView::Selling);
            QCOMPARE(dialogs->opened<PinDialogTexts>().last().title,
                     QStringLiteral("Code de caisse"));
        }
    }

    void aLoadThatSucceedsUnderTheUnlockDialogUnlocksTheRegister() {
        signInOnce(false);
        auto state = screen(office->server.baseUrl());
        // Slows the answers so that the load cannot finish before the unlock dialog is open;
        // otherwise the register would reach Selling too early and the overlap would not be
        // tested.
        office->server.delayAnswers(300);
        QTRY_COMPARE(state->view(), PosView::Lock);
        // This dialog stays open until release() gives its answer, which lets the test act while
        // _unlock() is suspended on it.
        dialogs->expectHeld<PinDialogTexts>();
        auto unlocking = state->_unlock();
        QTRY_VERIFY(dialogs->holding());
        office->server.delayAnswers(0);
        QTRY_COMPARE(state->view(), PosView::Selling); // unlocked beneath the open dialog
        // A wrong code given after the load has already unlocked the register is still checked and
        // reported.
        dialogs->release<PinDialogTexts>(QStringLiteral("9999"));
        waitForTask(std::move(unlocking));
        QCOMPARE(state->messages().current(),
                 std::optional<QString>(QStringLiteral("Code incorrect.")));
    }

    void lockingFromTheMenuNeedsThePin() {
        signInOnce(false);
        auto state = screen(office->server.baseUrl());
        QTRY_COMPARE(state->view(), PosView::Selling);
        waitForTask(state->_onMenuChoice(QStringLiteral("lock")));
        QCOMPARE(state->view(), PosView::Lock);
        // Being online does not lift a lock chosen from the menu, unlike the lock at start, which
        // a successful load removes.
        QVERIFY(state->online());
        dialogs->expect<PinDialogTexts>(std::nullopt); // dismissed: stays locked, no message
        waitForTask(state->_unlock());
        QCOMPARE(state->view(), PosView::Lock);
        QVERIFY(!state->messages().current());
    }

    void aBranchTheServerNoLongerListsFallsBackToTheWebBranch() {
        // Created before the sign-in, so the register knows it from its first load. It is the
        // branch the fallback has to end on.
        const QString web = office->server.createBranch(office->store, QStringLiteral("Web"),
                                                        QStringLiteral("WEB"), {}, true);
        signInOnce(false);
        auto state = screen(office->server.baseUrl());
        QTRY_COMPARE(state->view(), PosView::Selling);
        // Moves to the other branch first, so that ending on the web branch afterwards proves a
        // change and not merely a starting position.
        waitForTask(state->_onMenuChoice(QStringLiteral("branch:") + office->branch));
        QCOMPARE(state->branch()->value(QStringLiteral("uuid")).toString(), office->branch);
        // No branch has the uuid "gone", which is how the test plays a choice that is no longer in
        // the list.
        waitForTask(state->_onMenuChoice(QStringLiteral("branch:gone")));
        QCOMPARE(state->branch()->value(QStringLiteral("uuid")).toString(), web);
    }

    void creatingABranch() {
        signInOnce(false);
        auto state = screen(office->server.baseUrl());
        QTRY_COMPARE(state->view(), PosView::Selling);
        const qsizetype before = state->branches().size();

        dialogs->expect<NewBranchTexts>(
            NewBranchFields{QStringLiteral("  "), QStringLiteral("TLM"), {}});
        waitForTask(state->_showCreateBranch()); // a blank name sends nothing
        QCOMPARE(state->branches().size(), before);
        QVERIFY(!state->messages().current());

        // Spaces around the name and a blank last field do not stop the creation; only a name that
        // is blank altogether does, as above.
        dialogs->expect<NewBranchTexts>(NewBranchFields{
            QStringLiteral(" Tlemcen "), QStringLiteral("TLM"), QStringLiteral(" ")});
        waitForTask(state->_showCreateBranch());
        QCOMPARE(state->branches().size(), before + 1);
        QCOMPARE(state->messages().current(),
                 std::optional<QString>(QStringLiteral("Succursale créée.")));
        QCOMPARE(dialogs->opened<NewBranchTexts>().first().title,
                 QStringLiteral("Nouvelle succursale"));

        // "tlm" differs from the existing "TLM" only in case, so the refusal also shows that codes
        // are compared without regard to case.
        dialogs->expect<NewBranchTexts>(
            NewBranchFields{QStringLiteral("Encore"), QStringLiteral("tlm"), {}});
        waitForTask(state->_showCreateBranch()); // the code is taken: the server says why
        QCOMPARE(state->branches().size(), before + 1);
        // The refusal waits behind the message of the successful creation, which is still the
        // current one, so it is counted here and not read with current().
        QCOMPARE(state->messages().waiting(), 1);
    }

    void signingOutOfflineKeepsTheOutboxAndThePin() {
        signInOnce(false);
        // Queued after the helper's sign-in, whose pass could otherwise have sent it. The register
        // built next has no server to send it to either.
        stores->seedJson(QStringLiteral("pos_outbox"),
                         QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("kept")}}});
        auto state = screen(offline);
        QTRY_COMPARE(state->view(), PosView::Lock);
        waitForTask(state->_logout());
        QCOMPARE(state->view(), PosView::SignIn);
        QVERIFY(state->products().isEmpty());
        QCOMPARE(stores->storedOutbox().size(), 1);
        // The token goes even though the server cannot be reached, while the queued sale and the
        // PIN remain for the next sign-in.
        QVERIFY(!stores->secure->values.contains(QStringLiteral("pos_access_token")));
        QVERIFY(state->pin().has_value());
    }
};

// No window is needed, since the scripted dialogs stand in for the real ones; a QCoreApplication
// supplies the event loop on which the tasks and the QTRY waits run.
QTEST_GUILESS_MAIN(TestScreenFlows)
#include "test_screen_flows.moc"
