// Dismissible dialogs close on a click beside them, never on a click inside that
// misses a control: what was typed stays.

#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"
#include "support/screen_services.h"

#include "ui/header_bar.h"
#include "ui/lock_view.h"
#include "ui/modal_sheet.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// A register signed in offline, locked, with the PIN 0123.
struct LockedScreen {
    // Members are destroyed in reverse order, so the stores, declared first, outlive the window
    // that is built over them.
    TestStores stores;
    std::unique_ptr<PosHome> home;

    LockedScreen() {
        // All seeding comes before PosHome is built, so the register finds its sign-in, PIN,
        // branch and register already stored when it starts.
        stores.seedJson(QStringLiteral("pos_identity"), identityRecord());
        stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("token"));
        stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-1"), QStringLiteral("0123"));
        stores.seedBoolean(QStringLiteral("pos_activated"), true);
        stores.seedJson(QStringLiteral("pos_branch"),
                        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}});
        stores.seedJson(QStringLiteral("pos_register"),
                        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")}});
        home = std::make_unique<PosHome>(QStringLiteral("http://127.0.0.1:9/api/v1"),
                                         screenServices(stores));
        home->resize(1200, 800);
        home->show();
    }

    // Null while no dialog is open, which is what the waits here and in the tests poll for.
    // firstField() and label() use the result unchecked, so call them only with a dialog open.
    ModalSheet* sheet() const { return home->findChild<ModalSheet*>(); }
    QLineEdit* firstField() const { return sheet()->findChild<QLineEdit*>(); }
    QLabel* label(const QString& text) const {
        for (QLabel* found : sheet()->findChildren<QLabel*>())
            if (found->text() == text)
                return found;
        return nullptr;
    }

    // Waits for the lock view first, because the screen does not start on it. False means that the
    // lock view or the dialog did not come within the wait's time limit.
    bool openUnlockDialog() {
        if (!QTest::qWaitFor([this] { return home->currentView() == home->lockView(); }))
            return false;
        QTest::mouseClick(home->lockView()->unlockButton(), Qt::LeftButton);
        return QTest::qWaitFor([this] { return sheet() != nullptr; });
    }

    // Takes the whole way a cashier would: unlock with the seeded PIN 0123, wait for the selling
    // view, then run the entry of the options menu. Buttons and entries are matched by their exact
    // French text.
    bool openNewBranchDialog() {
        if (!openUnlockDialog())
            return false;
        QTest::keyClicks(firstField(), QStringLiteral("0123"));
        for (QPushButton* button : sheet()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Déverrouiller"))
                QTest::mouseClick(button, Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return home->currentView() == home->sellingView(); }))
            return false;
        auto* header = home->sellingView()->findChild<HeaderBar*>();
        header->openOptionsMenu();
        for (QAction* action : header->optionsMenu()->actions())
            if (action->text() == QStringLiteral("Ajouter une succursale"))
                action->trigger();
        return QTest::qWaitFor([this] { return sheet() != nullptr; });
    }
};

} // namespace

class TestModalSheet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyPosTheme(*qApp); }

    void aClickInsideKeepsTheDialogAndWhatWasTyped_data() {
        QTest::addColumn<bool>("newBranch");
        QTest::addColumn<QString>("where"); // a label's text, or empty for the card's padding
        QTest::newRow("unlock: its title") << false << QStringLiteral("Code de caisse");
        QTest::newRow("unlock: its padding") << false << QString();
        QTest::newRow("new branch: the Code label") << true << QStringLiteral("Code");
        QTest::newRow("new branch: its title") << true << QStringLiteral("Nouvelle succursale");
        QTest::newRow("new branch: its padding") << true << QString();
    }

    void aClickInsideKeepsTheDialogAndWhatWasTyped() {
        QFETCH(bool, newBranch);
        QFETCH(QString, where);
        LockedScreen screen;
        QVERIFY(QTest::qWaitForWindowExposed(screen.home.get()));
        QVERIFY(newBranch ? screen.openNewBranchDialog() : screen.openUnlockDialog());
        // A dialog that ignored clicks beside it would pass the inside click for the wrong reason,
        // so the test first makes sure that this one can be dismissed.
        QVERIFY(screen.sheet()->dismissible());
        const QString typed = newBranch ? QStringLiteral("Oran") : QStringLiteral("12");
        QTest::keyClicks(screen.firstField(), typed);
        // Created after the typing, so it counts only what the click below causes.
        QSignalSpy finished(screen.sheet(), &ModalSheet::finished);

        if (where.isEmpty()) {
            QWidget* card = screen.sheet()->card();
            // Halfway across and 6 pixels below the card's top edge, a point in the card's own
            // padding. The position is relative to the card, not to the sheet.
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 6));
        } else {
            QLabel* label = screen.label(where);
            QVERIFY(label);
            // Without a position, QTest clicks the centre of the label.
            QTest::mouseClick(label, Qt::LeftButton);
        }
        QCOMPARE(finished.size(), 0);
        QVERIFY(screen.sheet()->isVisible());
        QCOMPARE(screen.firstField()->text(), typed);

        // Beside the card, the same dialog closes without an answer.
        QTest::mouseClick(screen.sheet(), Qt::LeftButton, {}, QPoint(5, 5));
        // The counterpart of the inside click: the point (5, 5) is in the sheet's own corner,
        // outside the card. The check is retried until findChild no longer finds the sheet.
        QTRY_VERIFY(!screen.sheet());
    }
};

// Creates the QApplication that qApp refers to in initTestCase. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestModalSheet)
#include "test_modal_sheet.moc"
