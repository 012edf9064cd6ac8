// The screen's widgets: the dialogs' rules, the header, the sign-in form and the
// accessibility of icon-only controls.

#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"
#include "support/screen_services.h"
#include "support/scripted_server.h"

#include "ui/activation_view.h"
#include "ui/cart_panel.h"
#include "ui/catalogue_panel.h"
#include "ui/header_bar.h"
#include "ui/lock_view.h"
#include "ui/modal_sheet.h"
#include "ui/pos_button.h"
#include "ui/pos_home.h"
#include "ui/pos_icon.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"
#include "ui/sign_in_view.h"

#include "app/message_queue.h"

#include "core/detached.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// A port on this machine's own loopback interface, so a test using it sends nothing over the
// network. Tests that need a server's answer pass their own base address to show().
const QString offline = QStringLiteral("http://127.0.0.1:9/api/v1");

// A screen in a window, over test stores, with its own modal sheets.
struct Screen {
    TestStores stores;
    std::unique_ptr<PosHome> home;

    // Builds the window as well as showing it, so a test seeds its stores before this call. It
    // returns void because QVERIFY leaves its function with a plain return.
    void show(const QString& baseUrl = offline) {
        home = std::make_unique<PosHome>(baseUrl, screenServices(stores));
        home->resize(1200, 800);
        home->show();
        QVERIFY(QTest::qWaitForWindowExposed(home.get()));
    }

    ModalSheet* sheet() const { return home->findChild<ModalSheet*>(); }
    // Null both when no dialog is open and when the open one has no digit field, so tests can poll
    // it without checking the sheet first.
    QLineEdit* digits() const {
        return sheet() ? sheet()->findChild<QLineEdit*>(QStringLiteral("digitsField")) : nullptr;
    }
    // Needs an open dialog. The text must match exactly, and null means that the dialog has no
    // such button, which the PIN set-up test relies on to show that there is no "Annuler".
    QPushButton* sheetButton(const QString& text) const {
        for (QPushButton* button : sheet()->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    // Presses the lock screen's unlock button once the lock screen shows; true once
    // the dialog is open.
    bool openUnlockDialog() {
        if (!QTest::qWaitFor([this] { return home->currentView() == home->lockView(); }))
            return false;
        QTest::mouseClick(home->lockView()->unlockButton(), Qt::LeftButton);
        return QTest::qWaitFor([this] { return digits() != nullptr; });
    }

    // Call before show(). Without the PIN the register is activated but has no code, and the PIN
    // set-up opens at start. With it, the register can be unlocked offline with 0123. The identity
    // is a parameter so that a test can choose the role.
    void seedSignedIn(bool withPin, const QJsonObject& identity = identityRecord()) {
        stores.seedJson(QStringLiteral("pos_identity"), identity);
        stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("token"));
        if (withPin)
            stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-1"),
                                         QStringLiteral("0123"));
        stores.seedBoolean(QStringLiteral("pos_activated"), true);
        stores.seedJson(QStringLiteral("pos_branch"),
                        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}});
        stores.seedJson(QStringLiteral("pos_register"),
                        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")}});
        stores.seedJson(QStringLiteral("pos_catalogue"), smallCatalogue());
    }
};

// Finds a control by its accessible name, through the accessibility tree.
bool reachableByName(QAccessibleInterface* node, const QString& name) {
    // An invisible node ends the search of its whole branch, so a name counts only if each node on
    // the way down to it is visible. Null children are skipped the same way.
    if (!node || node->state().invisible)
        return false;
    if (node->text(QAccessible::Name) == name)
        return true;
    // Depth first, stopping at the first match.
    for (int i = 0; i < node->childCount(); ++i) {
        if (reachableByName(node->child(i), name))
            return true;
    }
    return false;
}

} // namespace

class TestScreenWidgets : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the tests build their first window, so the theme and the icons'
    // accessibility are in place for each of them.
    void initTestCase() {
        applyPosTheme(*qApp);
        installIconAccessibility();
    }

    // Without a system keyring the register cannot keep a sign-in: the sign-in view
    // says so from the start, in the screen's language, instead of failing quietly.
    void withoutAKeyringTheSignInViewSaysWhatIsMissing_data() {
        QTest::addColumn<QString>("language");
        // Only the beginning of the message is compared, so the rest of its wording can change
        // without touching these rows.
        QTest::addColumn<QString>("start");
        QTest::newRow("fr") << QStringLiteral("fr")
                            << QStringLiteral("Le trousseau sécurisé du système est introuvable");
        QTest::newRow("ar") << QStringLiteral("ar")
                            << QStringLiteral("تعذّر الوصول إلى خزنة كلمات المرور الآمنة");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("The system's secure keyring cannot be reached");
    }

    void withoutAKeyringTheSignInViewSaysWhatIsMissing() {
        QFETCH(QString, language);
        QFETCH(QString, start);
        Screen screen;
        screen.seedSignedIn(true);
        // The sign-in seeded above is complete, yet with the keyring failing the register must
        // stay on the sign-in view. The flag is set after seeding and before show(), so the
        // failure is there from the first read.
        screen.stores.secure->failing = true;
        screen.show();
        screen.home->setLocale(language);
        QCOMPARE(screen.home->currentView(), screen.home->signInView());
        // The error appears some time after the window does, so it is awaited before the labels
        // are read.
        QTRY_VERIFY(screen.home->state().loginError().has_value());
        bool said = false;
        // One visible label is enough. A hidden label with the right text does not count, since
        // the cashier could not read it.
        for (QLabel* label : screen.home->signInView()->findChildren<QLabel*>())
            said |= label->isVisible() && label->text().startsWith(start);
        QVERIFY(said);
    }

    void thePinSetUpCannotBeDismissed() {
        Screen screen;
        screen.seedSignedIn(false); // activated without a PIN: the set-up opens at start
        screen.show();
        QTRY_VERIFY(screen.digits());
        QVERIFY(screen.digits()->hasFocus());
        QVERIFY(!screen.sheetButton(QStringLiteral("Annuler")));

        // Neither Escape nor a click beside the card may close this dialog. If one did, the typing
        // that follows would have no field to go to.
        QTest::keyClick(screen.digits(), Qt::Key_Escape);
        QTest::mouseClick(screen.sheet(), Qt::LeftButton, {}, QPoint(5, 5)); // beside the card
        // Letters are dropped as they are typed: of "1a2b3" only 1, 2 and 3 stay.
        QTest::keyClicks(screen.digits(), QStringLiteral("1a2b3"));
        QCOMPARE(screen.digits()->text(), QStringLiteral("123"));
        // Both ways to confirm are tried with three digits, the Return key and the button, and the
        // dialog must survive both.
        QTest::keyClick(screen.digits(), Qt::Key_Return);
        QTest::mouseClick(screen.sheetButton(QStringLiteral("Enregistrer")), Qt::LeftButton);
        QVERIFY(screen.sheet()->isVisible()); // three digits are not enough
        // While the dialog is open the view behind it is disabled. It must be enabled again once
        // the PIN is saved, which the last check of this test covers.
        QVERIFY(!screen.home->currentView()->isEnabled());

        // The field already holds 123, so 4, 5 and 6 fill it to six digits and the 7 and the 8 are
        // dropped.
        QTest::keyClicks(screen.digits(), QStringLiteral("45678"));
        QCOMPARE(screen.digits()->text(), QStringLiteral("123456")); // never a seventh digit
        QTest::mouseClick(screen.sheetButton(QStringLiteral("Enregistrer")), Qt::LeftButton);
        QTRY_VERIFY(!screen.sheet());
        // Awaited separately from the closing, because the dialog may be gone before the PIN
        // reaches the secure store.
        QTRY_COMPARE(screen.stores.secure->values.value(QStringLiteral("pos_offline_pin_u-1")),
                     QStringLiteral("123456"));
        QVERIFY(screen.home->currentView()->isEnabled());
    }

    // Four ways close the dialog: Escape, a click beside the card and its two buttons. Only
    // confirming with nothing typed counts as a wrong code and leaves a message; the other three
    // close without one.
    void theUnlockDialogClosesOnlyByItsButtons_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("escape") << QStringLiteral("escape") << QString();
        QTest::newRow("click beside") << QStringLiteral("beside") << QString();
        QTest::newRow("cancel") << QStringLiteral("cancel") << QString();
        QTest::newRow("unlock with nothing typed")
            << QStringLiteral("unlock") << QStringLiteral("Code incorrect.");
    }

    void theUnlockDialogClosesOnlyByItsButtons() {
        QFETCH(QString, how);
        QFETCH(QString, message);
        Screen screen;
        screen.seedSignedIn(true);
        screen.show();
        QVERIFY(screen.openUnlockDialog());
        QCOMPARE(screen.sheet()->findChild<QLabel*>()->text(), QStringLiteral("Code de caisse"));
        // Return in the field must leave the dialog open in each row, before the row's own way of
        // closing is tried.
        QTest::keyClick(screen.digits(), Qt::Key_Return); // Enter does not confirm
        QVERIFY(screen.sheet()->isVisible());
        if (how == QStringLiteral("escape"))
            QTest::keyClick(screen.digits(), Qt::Key_Escape);
        else if (how == QStringLiteral("beside"))
            QTest::mouseClick(screen.sheet(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::mouseClick(screen.sheetButton(how == QStringLiteral("cancel")
                                                     ? QStringLiteral("Annuler")
                                                     : QStringLiteral("Déverrouiller")),
                              Qt::LeftButton);
        QTRY_VERIFY(!screen.sheet());
        // Whichever way the dialog closed, the register is still locked.
        QCOMPARE(screen.home->currentView(), screen.home->lockView());
        // No current message is read as an empty string, which is what the rows without a message
        // expect.
        QCOMPARE(screen.home->state().messages().current().value_or(QString()), message);
    }

    // The first frame holds only the view it shows; each other view is built the
    // first time the screen comes to it, and once.
    void eachViewIsBuiltWhenTheScreenFirstComesToIt() {
        Screen screen;
        screen.seedSignedIn(true);
        // Built without show(), to see which views exist before the window first appears.
        screen.home = std::make_unique<PosHome>(offline, screenServices(screen.stores));
        QCOMPARE(screen.home->currentView(), screen.home->findChild<SignInView*>());
        // findChild sees only widgets that exist already, so a view's absence is checked without
        // going through the screen's accessor for it.
        QVERIFY(!screen.home->findChild<LockView*>());
        QVERIFY(!screen.home->findChild<SellingView*>());

        screen.home->resize(1200, 800);
        screen.home->show();
        QVERIFY(screen.openUnlockDialog());
        // Opening the unlock dialog is not yet a reason to build the selling view; only the right
        // code brings the screen to it.
        QVERIFY(!screen.home->findChild<SellingView*>());
        QTest::keyClicks(screen.digits(), QStringLiteral("0123"));
        QTest::mouseClick(screen.sheetButton(QStringLiteral("Déverrouiller")), Qt::LeftButton);
        QTRY_VERIFY(screen.home->findChild<SellingView*>());
        QCOMPARE(screen.home->currentView(), screen.home->sellingView());
        QVERIFY(screen.home->sellingView()->isVisible());
        // Counted after sellingView() has been called and the view shown, so a second copy made by
        // either would be found here.
        QCOMPARE(screen.home->findChildren<SellingView*>().size(), 1);
        QCOMPARE(screen.home->findChildren<LockView*>().size(), 1);
    }

    // While the first download runs, the selling view is made ready behind the
    // activation view, whole, without coming to the front.
    void theSellingViewIsBuiltWhileTheFirstDownloadRuns() {
        // Signed in but not activated: an identity and a token are stored, but no activation flag,
        // branch or register. This is what brings up the activation view instead of the lock view.
        Screen screen;
        screen.stores.seedJson(QStringLiteral("pos_identity"), identityRecord());
        screen.stores.secure->values.insert(QStringLiteral("pos_access_token"),
                                            QStringLiteral("token"));
        screen.show(); // the back office is out of reach: the activation view stays
        QTRY_VERIFY(screen.home->findChild<ActivationView*>());
        QWidget* activation = screen.home->activationView();
        QCOMPARE(screen.home->currentView(), activation);
        // The cart and the selling body are awaited one by one, because the view is made ready
        // after the activation view is already showing. The current view is then compared again,
        // to show that finishing the work did not switch screens.
        QTRY_VERIFY(screen.home->findChild<CartPanel*>());
        QTRY_VERIFY(screen.home->findChild<SellingBody*>());
        QCOMPARE(screen.home->currentView(), activation);
        SellingView* selling = screen.home->findChild<SellingView*>();
        // The accessor must return the view prepared in the background, not build another.
        QCOMPARE(screen.home->sellingView(), selling);
        // Both panels sit directly in the body, so the view is assembled and not just a set of
        // loose parts.
        QCOMPARE(selling->catalogue()->parentWidget(), selling->body());
        QCOMPARE(selling->cart()->parentWidget(), selling->body());
        QVERIFY(!selling->isVisible());
    }

    void pastedLettersAreDroppedFromDigitFields() {
        Screen screen;
        screen.seedSignedIn(true);
        screen.show();
        QVERIFY(screen.openUnlockDialog());
        // Pasting does not go through key presses, so it needs its own check. The x, the dash and
        // the space go, and 0, 1, 2 and 3 stay. The text has seven characters: cutting it to six
        // before filtering would lose the 3.
        QApplication::clipboard()->setText(QStringLiteral("0x1-2 3"));
        screen.digits()->paste();
        QCOMPARE(screen.digits()->text(), QStringLiteral("0123"));
        QTest::mouseClick(screen.sheetButton(QStringLiteral("Déverrouiller")), Qt::LeftButton);
        QTRY_COMPARE(screen.home->currentView(),
                     screen.home->sellingView()); // a leading zero counts
    }

    void theHeaderShowsWhereAndWhatWaits() {
        Screen screen;
        screen.seedSignedIn(true);
        // One waiting operation, enough for the count. The seeded branch has a uuid but no name,
        // which is why the header shows a dash for it below.
        screen.stores.seedJson(QStringLiteral("pos_outbox"),
                               QJsonArray{QJsonObject{{QStringLiteral("uuid"), 1}}});
        screen.show();
        QTRY_COMPARE(screen.home->state().pendingCount(), 1);
        auto* header = screen.home->sellingView()->findChild<HeaderBar*>();
        QVERIFY(header);
        // The register is still locked and the header is not in front, so it is refreshed by hand
        // before its labels are read.
        header->refresh();
        QStringList texts;
        for (QLabel* label : header->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY(texts.contains(QStringLiteral("—"))); // a branch without name
        QVERIFY(texts.contains(QStringLiteral("Hors ligne")));
        // The number of waiting operations, from the single entry seeded in the outbox.
        QVERIFY(texts.contains(QStringLiteral("1")));
        QCOMPARE(header->optionsButton()->toolTip(), QStringLiteral("Options"));
    }

    // The chip opens the list of what waits; a rejected operation is set aside there
    // after its confirmation, and the chip goes away.
    void theChipOpensTheListWhereARejectionIsSetAside() {
        Screen screen;
        screen.seedSignedIn(true);
        // The queued return and the alert carry the same uuid, r-1, which ties the rejection to
        // the operation. Together they must give one entry in the list and a pending count of 1,
        // not 2.
        screen.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                                   {QStringLiteral("type"), QStringLiteral("return")}}});
        screen.stores.seedJson(
            QStringLiteral("pos_sync_alerts"),
            QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                                   {QStringLiteral("status"), QStringLiteral("rejected")},
                                   {QStringLiteral("message"), QStringLiteral("déjà retourné")}}});
        screen.show();
        QVERIFY(screen.openUnlockDialog()); // offline, the register starts locked
        QTest::keyClicks(screen.digits(), QStringLiteral("0123"));
        QTest::mouseClick(screen.sheetButton(QStringLiteral("Déverrouiller")), Qt::LeftButton);
        QTRY_COMPARE(screen.home->currentView(), screen.home->sellingView());
        QTRY_COMPARE(screen.home->state().pendingCount(), 1);
        auto* header = screen.home->sellingView()->findChild<HeaderBar*>();
        QTRY_VERIFY(header->pendingChip()->isVisible());
        QCOMPARE(header->pendingChip()->toolTip(), QStringLiteral("Opérations et alertes"));

        QTest::mouseClick(header->pendingChip(), Qt::LeftButton);
        QListWidget* list = nullptr;
        // The assignment is repeated at each retry, so the pointer is set as soon as the list
        // exists and is used after the wait.
        QTRY_VERIFY((list = screen.home->findChild<QListWidget*>(QStringLiteral("outboxList"))));
        QCOMPARE(list->count(), 1);
        const QString entry = list->item(0)->text();
        // One entry shows both the status and the server's own reason. On failure the entry's text
        // is printed.
        QVERIFY2(entry.contains(QStringLiteral("Refusée par le back-office")), qPrintable(entry));
        QVERIFY2(entry.contains(QStringLiteral("déjà retourné")), qPrintable(entry));
        QTest::mouseClick(screen.sheetButton(QStringLiteral("Mettre de côté")), Qt::LeftButton);

        QLabel* question = nullptr;
        // Searched from the window by object name, not through sheet(), so it does not matter
        // which dialog sheet() would return at this point.
        QTRY_VERIFY(
            (question = screen.home->findChild<QLabel*>(QStringLiteral("confirmationText"))));
        QPushButton* confirm = question->parentWidget()->findChild<QPushButton*>(
            QStringLiteral("confirmConfirmation"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(screen.home->state().pendingCount(), 0);
        QTRY_VERIFY(!header->pendingChip()->isVisible());
        // Setting aside moves the operation rather than dropping it: the pending count falls to 0
        // and the record is kept in a store of its own.
        QCOMPARE(
            screen.stores.storedJson(QStringLiteral("pos_set_aside_operations")).toArray().size(),
            1);
    }

    // The two flags say whether the role gets the stock entry and the new branch entry. The rows
    // cover one without the other, both, and neither.
    void theMenuFollowsTheRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("stock");
        QTest::addColumn<bool>("branch");
        QTest::newRow("catalogue") << QStringLiteral("catalogue") << true << false;
        QTest::newRow("settings") << QStringLiteral("settings") << true << true;
        QTest::newRow("cashier") << QStringLiteral("cashier") << false << false;
    }

    void theMenuFollowsTheRole() {
        QFETCH(QString, role);
        QFETCH(bool, stock);
        QFETCH(bool, branch);
        const QJsonObject identity = identityWithRole(role);
        Screen screen;
        screen.seedSignedIn(true, identity);
        screen.show();
        // Offline, the cached branch (it has no name) is the only one known.
        QTRY_COMPARE(screen.home->state().branches().size(), 1);
        auto* header = screen.home->sellingView()->findChild<HeaderBar*>();
        header->openOptionsMenu();
        QStringList entries;
        for (QAction* action : header->optionsMenu()->actions())
            entries.append(action->text());
        QCOMPARE(entries.contains(QStringLiteral("Ajuster le stock")), stock);
        QCOMPARE(entries.contains(QStringLiteral("Ajouter une succursale")), branch);
        // Whatever the role, the menu starts with the branch and the entry that opens the
        // register, and ends with signing out. Only entries in between depend on the role.
        QCOMPARE(entries.mid(0, 2),
                 (QStringList{QStringLiteral("—"), QStringLiteral("Ouvrir la caisse")}));
        QCOMPARE(entries.last(), QStringLiteral("Déconnexion"));
        // The menu is a popup window of its own, so it is closed before the screen goes out of
        // scope.
        header->optionsMenu()->close();
    }

    void choosingLockInTheMenuLocks() {
        Screen screen;
        screen.seedSignedIn(true);
        screen.show();
        // Waits until the stored branch has been loaded, before the unlocking starts.
        QTRY_COMPARE(screen.home->state().branches().size(), 1);
        QVERIFY(screen.openUnlockDialog());
        QTest::keyClicks(screen.digits(), QStringLiteral("0123"));
        QTest::mouseClick(screen.sheetButton(QStringLiteral("Déverrouiller")), Qt::LeftButton);
        QTRY_COMPARE(screen.home->currentView(), screen.home->sellingView());
        auto* header = screen.home->sellingView()->findChild<HeaderBar*>();
        header->openOptionsMenu();
        for (QAction* action : header->optionsMenu()->actions()) {
            if (action->text() == QStringLiteral("Verrouiller"))
                action->trigger();
        }
        QTRY_COMPARE(screen.home->currentView(), screen.home->lockView());
        // The menu was opened before locking and must not stay open over the lock screen.
        QVERIFY(!header->optionsMenu()->isVisible());
    }

    void theLanguageSwitchTurnsTheScreenArabic() {
        Screen screen;
        // Nothing is seeded, so the screen stays on the sign-in view, where the language list is.
        screen.show();
        QSignalSpy asked(screen.home.get(), &PosHome::onLocaleChanged);
        auto* language =
            screen.home->signInView()->findChild<QComboBox*>(QStringLiteral("signInLanguage"));
        QCOMPARE(language->currentText(), QStringLiteral("Français"));
        language->setCurrentIndex(1);
        // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex(), so
        // the test emits it itself.
        emit language->activated(1);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toString(), QStringLiteral("ar"));
        // The signal reports the language chosen; the test then applies it through setLocale(),
        // and the list and the button's text must both follow.
        screen.home->setLocale(QStringLiteral("ar"));
        QCOMPARE(language->currentText(), QStringLiteral("العربية"));
        QCOMPARE(screen.home->signInView()->signInButton()->text(), QStringLiteral("تسجيل الدخول"));
    }

    void enterSignsInFromThePasswordOnlyAndOnlyOnce() {
        // The empty answer keeps the request open until release() is called below. That leaves the
        // sign-in in progress while the test tries to start a second one.
        ScriptedServer server(
            [](const RecordedRequest&) { return std::optional<ScriptedAnswer>(); });
        Screen screen;
        screen.show(server.baseUrl());
        SignInView* view = screen.home->signInView();
        QTest::keyClicks(view->emailField(), QStringLiteral("amina@example.dz"));
        QTest::keyClick(view->emailField(), Qt::Key_Return);
        QVERIFY(!screen.home->state().signingIn()); // Enter in the e-mail field does nothing
        QTest::keyClicks(view->passwordField(), QStringLiteral("secret"));
        // The click starts the sign-in and the Return key right after it tries again while the
        // first is still waiting for its answer.
        QTest::mouseClick(view->signInButton(), Qt::LeftButton);
        QTest::keyClick(view->passwordField(), Qt::Key_Return);
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(view->signInButton()->busy());
        server.release(ScriptedAnswer::json(
            401, {{QStringLiteral("message"), QStringLiteral("Identifiants invalides.")}}));
        QTRY_VERIFY(view->errorLine()->isVisible());
        QCOMPARE(view->errorLine()->text(), QStringLiteral("Identifiants invalides."));
        // Counted again after the answer, because the earlier wait ends at the first request and
        // would not notice a second one arriving later.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!view->signInButton()->busy());
    }

    void messagesWrapOnlyWhenTooLongForOneLine() {
        Screen screen;
        screen.show();
        auto* toast = screen.home->findChild<QLabel*>(QStringLiteral("messageToast"));
        QVERIFY(toast);
        // One line's height is worked out from the label's own font and margins, so the checks do
        // not depend on the fonts of the machine.
        const int margins = toast->contentsMargins().top() + toast->contentsMargins().bottom();
        const int oneLine = toast->fontMetrics().height() + margins;
        const QString longText = QStringLiteral(
            "Le serveur a refusé la vente parce que le stock de cet article est insuffisant dans"
            " cette succursale.");

        // Both messages are given at once: the long one shows first and the short one waits its
        // turn in the queue.
        screen.home->state()._message(longText);
        screen.home->state()._message(QStringLiteral("Succursale créée."));
        QVERIFY(toast->isVisible());
        QVERIFY(toast->width() <= 560);
        QVERIFY(toast->height() > oneLine); // wrapped

        // The next, short message is sized afresh: one line, not the long one's width.
        QSignalSpy next(&screen.home->state().messages(), &MessageQueue::currentChanged);
        // The long message keeps its full display time; the extra 10 seconds are slack for a slow
        // machine.
        QVERIFY(next.wait(MessageQueue::displayTime.count() + 10000));
        QCOMPARE(toast->text(), QStringLiteral("Succursale créée."));
        QCOMPARE(toast->height(), oneLine);
        // Strictly less than the limit of 560 that the long message was allowed to reach, so a
        // width left over from it at that limit would fail here.
        QVERIFY(toast->width() < 560);
    }

    void iconOnlyControlsAreNamedForScreenReaders() {
        Screen screen;
        screen.seedSignedIn(true);
        screen.show();
        QTRY_VERIFY(screen.home->currentView() == screen.home->lockView());
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(screen.home.get());
        QVERIFY(reachableByName(root, QStringLiteral("Déverrouiller la caisse")));
        QVERIFY(reachableByName(root, QStringLiteral("Changer de compte")));

        // The names must follow a change of language on a screen that is already built.
        screen.home->state().setLanguage(QStringLiteral("ar"));
        QVERIFY(reachableByName(root, QStringLiteral("فتح نقطة البيع")));
        // The lock view is in front, and reachableByName() skips invisible nodes, so the header's
        // button is asked directly. Its tooltip and its accessible name must carry the same Arabic
        // word.
        auto* header = screen.home->sellingView()->findChild<HeaderBar*>();
        header->refresh();
        QCOMPARE(header->optionsButton()->accessibleName(), QStringLiteral("خيارات"));
        QCOMPARE(header->optionsButton()->toolTip(), QStringLiteral("خيارات"));
    }
};

QTEST_MAIN(TestScreenWidgets)
#include "test_screen_widgets.moc"
