// Every dialog by keyboard and screen reader: each field named by its label (as an
// accessibility client reads it), Enter confirms, Escape cancels; "Encaisser" has
// a shortcut its tooltip shows; messages reach screen readers as alerts.

#include "selling_screen.h"
#include "support/catalogue_fixtures.h"

#include "app/dialog_requests.h"
#include "app/outbox_listing.h"
#include "core/wait_for.h"
#include "ui/dialogs/widget_dialogs.h"
#include "ui/message_toast.h"
#include "ui/modal_sheet.h"
#include "ui/pos_theme.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// Passed to the request and text builders below as their language. The names expected in the tests
// are the French labels, so the two change together.
const QString fr = QStringLiteral("fr");

// The screen comes first because the other two members point to it. Members are destroyed in
// reverse, so the content leaves its parent before the screen goes; a screen destroyed first would
// delete a child that was never allocated on its own.
struct Window {
    QWidget screen;
    QWidget content{&screen};
    WidgetDialogs dialogs{&screen, &content};

    // Waits for the window to be exposed, as focus and grabbed pixels depend on it. A QVERIFY here
    // would only return from the constructor and let the test go on, so a failure ends the whole
    // run.
    Window() {
        screen.resize(800, 600);
        screen.show();
        if (!QTest::qWaitForWindowExposed(&screen))
            qFatal("the window did not show");
    }
    // Looks through all descendants of the screen at each call, so it follows a sheet that opens
    // or closes; null when none is found.
    ModalSheet* sheet() const { return screen.findChild<ModalSheet*>(); }
};

// What an accessibility client reads as a field's name: the label it is labelled
// by, else its own name. A drop-down's own name on Linux is its current entry.
QString spokenName(QWidget* field) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(field);
    // The loop returns on its first pass: it takes the first label of a list that may be empty,
    // and falls through to the widget's own name when it is.
    for (const auto& [label, relation] : access->relations(QAccessible::Label))
        return label->text(QAccessible::Name);
    // An unlabelled drop-down gives an empty name, so the comparison in checkSheet fails instead
    // of reporting the current entry as if it were a label.
    if (qobject_cast<QComboBox*>(field))
        return QString();
    return access->text(QAccessible::Name);
}

// The names of the sheet's fields, in the order Tab reaches them.
QStringList fieldNames(ModalSheet* sheet) {
    QStringList names;
    // Must not be null, or the walk has no widget to start from; checkSheet waits for the focus
    // before it calls this.
    QWidget* start = sheet->focusWidget();
    QWidget* widget = start;
    // The focus chain is a ring that also holds widgets Tab skips, such as labels. The body runs
    // before the test, so the starting field is counted once, and coming back to it ends the walk.
    do {
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractItemView*>(widget))
            names.append(spokenName(widget));
        widget = widget->nextInFocusChain();
    } while (widget && widget != start);
    return names;
}

// Checks a sheet that is already open: a QCoro task starts running when it is called, so the sheet
// exists by the time its answer is passed in. Answer must have has_value(), as std::optional does:
// Enter has to give a value and Escape none.
template <typename Answer>
void checkSheet(Window& window, QCoro::Task<Answer> answer, const QStringList& names,
                bool enterConfirms) {
    ModalSheet* sheet = window.sheet();
    QVERIFY(sheet);
    // The focus can arrive after the sheet does. Both the walk over the fields and the key press
    // below start from the focused widget.
    QTRY_VERIFY(sheet->focusWidget());
    QStringList found = fieldNames(sheet);
    // Both lists are sorted, so the order of the fields is not compared, but a missing, extra or
    // repeated name still fails.
    found.sort();
    QStringList wanted = names;
    wanted.sort();
    QCOMPARE(found, wanted);
    // The key goes to the focused field, not to the sheet, as it would for a user; it works only
    // if the field lets it through to the sheet.
    QTest::keyClick(sheet->focusWidget(), enterConfirms ? Qt::Key_Return : Qt::Key_Escape);
    const Answer given = waitForTask(std::move(answer));
    // Only the presence of an answer is compared here. What the answers hold is left to tests that
    // know each type.
    QCOMPARE(given.has_value(), enterConfirms);
}

} // namespace

class TestDialogAccess : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The arrow test reads pixels drawn under this theme.
    void initTestCase() { applyPosTheme(*qApp); }

    // Eleven dialogs with two keys each make 22 rows, named like "payment, Enter". Each name must
    // match a branch of the test below, which chooses the dialog by it.
    void everyFieldIsNamedByItsLabel_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("enterConfirms");
        for (const char* dialog : {"payment", "return", "stock", "opening", "closing", "branch",
                                   "unlock", "pin", "variant", "width", "outbox"}) {
            QTest::addRow("%s, Enter", dialog) << QString::fromLatin1(dialog) << true;
            QTest::addRow("%s, Escape", dialog) << QString::fromLatin1(dialog) << false;
        }
    }

    void everyFieldIsNamedByItsLabel() {
        QFETCH(QString, dialog);
        QFETCH(bool, enterConfirms);
        // A new window for each row, so that sheet() cannot find the sheet of an earlier dialog.
        Window window;
        WidgetDialogs& dialogs = window.dialogs;
        // One sale with one line: the return sheet can be saved only when there is an item to
        // return, so Enter would give no answer without it.
        const QJsonArray sales{QJsonObject{
            {QStringLiteral("uuid"), QStringLiteral("sale-1")},
            {QStringLiteral("saleNumber"), QStringLiteral("V-1")},
            {QStringLiteral("totalAmount"), 600},
            {QStringLiteral("lines"),
             QJsonArray{QJsonObject{{QStringLiteral("productUuid"), QStringLiteral("p-1")},
                                    {QStringLiteral("quantity"), 1}}}}}};
        // Nothing is typed in this branch, so the sheet has to open in a state that Enter accepts.
        if (dialog == QStringLiteral("payment")) {
            checkSheet(window, dialogs.askPayment(paymentRequest(fr, 1320)),
                       {QStringLiteral("Espèces"), QStringLiteral("Carte bancaire externe"),
                        QStringLiteral("Montant reçu")},
                       enterConfirms);
        } else if (dialog == QStringLiteral("return")) {
            checkSheet(window, dialogs.askReturn(returnRequest(fr, sales)),
                       {QStringLiteral("Vente"), QStringLiteral("Article"),
                        QStringLiteral("Quantité à retourner"),
                        QStringLiteral("Mode de remboursement")},
                       enterConfirms);
        } else if (dialog == QStringLiteral("stock")) {
            const auto choices = std::make_shared<const StockChoices>(
                std::make_shared<const Catalogue>(recordsOf(generatedCatalogue(3))), fr);
            checkSheet(window, dialogs.askStockAdjustment(stockAdjustmentRequest(fr, choices)),
                       {QStringLiteral("Produit"), QStringLiteral("Quantité")}, enterConfirms);
        } else if (dialog == QStringLiteral("opening")) {
            checkSheet(window, dialogs.askCashAmount(openingRequest(fr)),
                       {QStringLiteral("Fond de caisse (DA)")}, enterConfirms);
        } else if (dialog == QStringLiteral("closing")) {
            // The task is kept in a local so that the amount can be typed while the sheet is open,
            // then moved into checkSheet, which waits for it. In the Escape row the typed 500 is
            // dropped with the sheet.
            auto answer = dialogs.askCashAmount(closingRequest(fr));
            QTest::keyClicks(window.sheet()->focusWidget(), QStringLiteral("500"));
            checkSheet(window, std::move(answer), {QStringLiteral("Espèces comptées (DA)")},
                       enterConfirms);
        } else if (dialog == QStringLiteral("branch")) {
            checkSheet(window, dialogs.askNewBranch(newBranchTexts(fr)),
                       {QStringLiteral("Nom"), QStringLiteral("Code"),
                        QStringLiteral("Adresse (facultatif)")},
                       enterConfirms);
        } else if (dialog == QStringLiteral("unlock")) {
            auto answer = dialogs.askDigits(unlockTexts(fr));
            QTest::keyClicks(window.sheet()->focusWidget(), QStringLiteral("0123"));
            checkSheet(window, std::move(answer), {QStringLiteral("Code de caisse")},
                       enterConfirms);
        } else if (dialog == QStringLiteral("pin")) {
            // Only the Enter row gets past this, hence the fixed true in the call below.
            if (!enterConfirms)
                QSKIP("the PIN set-up cannot be dismissed");
            auto answer = dialogs.askDigits(pinSetupTexts(fr));
            QTest::keyClicks(window.sheet()->focusWidget(), QStringLiteral("1234"));
            checkSheet(window, std::move(answer), {QStringLiteral("4 à 6 chiffres")}, true);
        } else if (dialog == QStringLiteral("variant")) {
            // The product's title serves as the label of the field, so the expected name is the
            // title itself.
            checkSheet(window,
                       dialogs.chooseVariant({QStringLiteral("Polo"), {QStringLiteral("M")}}),
                       {QStringLiteral("Polo")}, enterConfirms);
        } else if (dialog == QStringLiteral("outbox")) {
            // The operation and the rejected alert share the uuid r-1. Enter answers only on an
            // entry that can be set aside, so this listing has to offer one.
            const QJsonArray outbox{
                QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                            {QStringLiteral("type"), QStringLiteral("return")}}};
            const QJsonArray alerts{
                QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                            {QStringLiteral("status"), QStringLiteral("rejected")}}};
            checkSheet(window,
                       dialogs.chooseFromOutbox(outboxListing(fr, outbox, alerts, {}, true)),
                       {QStringLiteral("Opérations et alertes")}, enterConfirms);
        } else if (dialog == QStringLiteral("width")) {
            checkSheet(window, dialogs.chooseReceiptWidth(receiptWidthChoice(fr)),
                       {QStringLiteral("Format du ticket")}, enterConfirms);
        }
    }

    void theDropDownsShowTheirArrow() {
        Window window;
        // No sales are needed: only the refund drop-down is looked at.
        auto answer = window.dialogs.askReturn(returnRequest(fr, {}));
        auto* refund = window.sheet()->findChild<QComboBox*>(QStringLiteral("refundMethod"));
        QVERIFY(refund);
        QTRY_VERIFY(refund->isVisible());
        const QImage drawn = refund->grab().toImage();
        // The end side's last 28 pixels hold a chevron, drawn in the muted text colour
        // (inside the field's border, which is grey too).
        const QRect arrowArea(refund->width() - 28, 4, 22, refund->height() - 8);
        int inked = 0;
        // right() and bottom() are the last column and row inside a QRect, and the loops stop
        // before them. For a field 300 wide and 44 high the area starts at (272, 4), and x runs
        // from 272 to 292 and y from 4 to 38.
        for (int y = arrowArea.top(); y < arrowArea.bottom(); ++y)
            for (int x = arrowArea.left(); x < arrowArea.right(); ++x)
                inked += qGray(drawn.pixel(x, y)) < 200 ? 1 : 0;
        // A few dark pixels are not enough for an arrow; the count is printed on failure.
        QVERIFY2(inked > 10, qPrintable(QString::number(inked)));
        // The sheet is closed so that the task can finish before the window is destroyed.
        QTest::keyClick(window.sheet(), Qt::Key_Escape);
        QCOMPARE(waitForTask(std::move(answer)), std::nullopt);
    }

    void chargeHasAShortcutItsTooltipShows() {
        SellingScreen screen;
        // A button's shortcut fires only in the active window, so the test waits for that before
        // it relies on one.
        screen.home->activateWindow();
        QTRY_VERIFY(screen.home->isActiveWindow());
        auto* checkout = screen.cart()->findChild<QPushButton*>(QStringLiteral("checkout"));
        QCOMPARE(checkout->shortcut(), checkoutShortcut);
        QVERIFY(checkout->toolTip().startsWith(QStringLiteral("Encaisser (")));
        // The native text differs between platforms, so it is derived from the shortcut and not
        // written out.
        QVERIFY(checkout->toolTip().contains(checkoutShortcut.toString(QKeySequence::NativeText)));

        // A whole sale by keyboard: a code typed in the search field and Enter, then
        // the shortcut, then the payment (scripted here).
        QLineEdit* search = screen.selling()->catalogue()->searchField();
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClicks(search, QStringLiteral("6130000000011"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(screen.state().cart().size(), 1);
        // Set before the shortcut is pressed, so that the payment stays open until it is released
        // below and can be counted meanwhile.
        screen.reg.dialogs->expectHeld<PaymentRequest>();
        // The keys are written out here, so they must be changed along with checkoutShortcut.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(screen.reg.dialogs->opened<PaymentRequest>().size(), 1);
        // The first amount covers the whole total, which completes the sale and empties the cart.
        screen.reg.dialogs->release<PaymentRequest>(PaymentAmounts{screen.state()._total(), 0});
        QTRY_VERIFY(screen.state().cart().isEmpty());
    }

    void messagesAreAnnouncedAsAlerts() {
        QWidget screen;
        screen.resize(600, 400);
        MessageQueue messages;
        auto* toast = new MessageToast(messages, &screen);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Static because the handler is a plain function pointer: its lambda cannot capture a
        // local, but it can use a static one.
        static QList<std::pair<QObject*, QAccessible::Event>> events;
        events.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            events.append({event->object(), event->type()});
        });
        messages.show(QStringLiteral("Vente enregistrée sur cette caisse."));
        // Removed at once, so that later accessibility events are not added to the list.
        QAccessible::installUpdateHandler(nullptr);
        // Events reach a handler only while accessibility is active, which the
        // offscreen platform never is.
        if (QAccessible::isActive())
            QVERIFY(events.contains(
                std::pair<QObject*, QAccessible::Event>(toast, QAccessible::Alert)));
        // The role and the name are read from the toast itself, so they are checked even where no
        // event can be delivered.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(toast);
        QCOMPARE(access->role(), QAccessible::AlertMessage);
        QCOMPARE(access->text(QAccessible::Name),
                 QStringLiteral("Vente enregistrée sur cette caisse."));
    }
};

// Creates the QApplication that qApp refers to, then runs the slots. The moc output is included
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDialogAccess)
#include "test_dialog_access.moc"
