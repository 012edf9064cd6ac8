// Selling through the real widgets: a tap on a tile, the cart panel's lines and
// buttons, the variant and payment sheets, scanners at full speed under each
// keyboard layout, and the cart's room on small windows.

#include "selling_screen.h"

#include "app/dialog_requests.h"
#include "app/scanner_layouts.h"
#include "core/wait_for.h"
#include "ui/cart_line_row.h"
#include "ui/cart_panel.h"
#include "ui/catalogue_grid_model.h"
#include "ui/catalogue_panel.h"
#include "ui/dialogs/widget_dialogs.h"
#include "ui/elided_label.h"
#include "ui/modal_sheet.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/scanner_input.h"
#include "ui/selling_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// Types keys into whatever has the focus, one every `gapMs` by the platform's
// clock, then Enter when asked: a scanner types a code and Enter 5 ms apart.
void typeKeys(const QString& text, qint64 gapMs, bool thenEnter = true) {
    // Static, so that timestamps keep rising from one call to the next and a later burst never
    // seems to come before an earlier one.
    static ulong clock = 1000000;
    const auto send = [gapMs](int key, const QString& typed) {
        clock += ulong(gapMs);
        // The key code is 0 for characters, so a receiver can tell them apart by their text alone;
        // Enter carries its real key code.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        // The stamp fixes the gap between keys however fast or slow the test runs. A 13-digit code
        // and Enter at 5 ms span 13 * 5 = 65 ms.
        press.setTimestamp(clock);
        // Looked up again for each key, since handling one key may move the focus. Without a
        // focused widget the check ends this lambda, and the key is not sent.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QApplication::sendEvent(focus, &press);
    };
    for (const QChar c : text)
        send(0, QString(c));
    if (thenEnter)
        send(Qt::Key_Return, QStringLiteral("\r"));
}

// A shown window whose dialogs open as sheets over it.
struct SheetHost {
    SheetHost() {
        screen.resize(900, 700);
        screen.show();
    }
    // The order matters: dialogs holds pointers to the two widgets above it and is destroyed
    // first. Then content leaves its parent before screen goes, so screen never tries to delete a
    // child that is a member here.
    QWidget screen;
    QWidget content{&screen};
    WidgetDialogs dialogs{&screen, &content};
};

} // namespace

// The cart and scanner tests use a SellingScreen, which brings a state and a register with it. The
// sheet tests use a SheetHost and ask the dialogs directly, so their answers can be checked
// without a sale.
class TestSellingWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyPosTheme(*qApp); }

    // A tap adds a line; the 100,000-tile grid is neither reset nor filtered again.
    void aTapAddsALineWithoutTouchingTheGrid() {
        SellingScreen screen;
        // Set up before the tap, so that a reset caused by adding, changing or removing the line
        // is counted; the count is checked after the first tap and again at the end.
        QSignalSpy resets(screen.grid()->model(), &QAbstractItemModel::modelReset);
        const QRect tile = screen.grid()->visualRect(screen.grid()->model()->index(0, 1));
        // An item view receives its mouse events in the viewport, and visualRect gives the tile in
        // the viewport's coordinates.
        QTest::mouseClick(screen.grid()->viewport(), Qt::LeftButton, {}, tile.center());
        // A key lists the product, a colon, the variant if there is one, then x and the quantity.
        // The second tile is p-2, with no variant.
        QTRY_COMPARE(cartKeys(screen.state()), QStringList{QStringLiteral("p-2:x1")});
        QCOMPARE(resets.size(), 0);

        QList<CartLineRow*> rows = screen.cart()->lineRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->findChild<ElidedLabel*>()->text(),
                 QStringLiteral("Thé vert à la menthe"));
        QTest::mouseClick(rows.first()->increaseButton(), Qt::LeftButton);
        QTRY_COMPARE(cartKeys(screen.state()), QStringList{QStringLiteral("p-2:x2")});
        // The rows are fetched again after a change, as the earlier list may hold widgets the
        // panel has since replaced.
        rows = screen.cart()->lineRows();
        // Two at 320 DA make 640, and with a single line the cart's total must be the same.
        QCOMPARE(rows.first()->findChild<QLabel*>(QStringLiteral("lineAmount"))->text(),
                 QStringLiteral("640 DA"));
        QCOMPARE(screen.cart()->findChild<QLabel*>(QStringLiteral("cartTotal"))->text(),
                 QStringLiteral("640 DA"));
        // Two taps take the quantity from 2 to 1 and then to 0, where the line leaves the cart.
        // The row is looked up afresh for the second tap.
        QTest::mouseClick(rows.first()->decreaseButton(), Qt::LeftButton);
        QTest::mouseClick(screen.cart()->lineRows().first()->decreaseButton(), Qt::LeftButton);
        QTRY_VERIFY(screen.state().cart().isEmpty());
        QCOMPARE(resets.size(), 0);
    }

    void theCartsButtonsNeedLines() {
        SellingScreen screen;
        CartPanel* cart = screen.cart();
        QVERIFY(cart->emptyState()->isVisible());
        for (QPushButton* button :
             {cart->clearButton(), cart->checkoutButton(), cart->receiptButton()})
            QVERIFY(!button->isEnabled());
        // The variant is passed along with the product, so the choice is already made. The line's
        // label then joins the product's name and the variant's sku.
        waitForTask(screen.state()._addProduct(
            polo(), polo().value(QStringLiteral("variants")).toArray().first().toObject()));
        QTRY_VERIFY(cart->checkoutButton()->isEnabled());
        QVERIFY(cart->receiptButton()->isEnabled());
        QCOMPARE(cart->lineRows().first()->findChild<ElidedLabel*>()->text(),
                 QStringLiteral("Polo piqué · PL-BL-M"));
        // Emptying the cart has to bring back both signs of the empty state: disabled buttons and
        // the visible placeholder.
        QTest::mouseClick(cart->clearButton(), Qt::LeftButton);
        QTRY_VERIFY(!cart->checkoutButton()->isEnabled());
        QVERIFY(cart->emptyState()->isVisible());
    }

    // A scanner types at full speed wherever the focus is, through the layout of the
    // keyboard; the code goes to the scan, and nothing reaches the focused control.
    void aScannerIsHeardWhereverTheFocusIs_data() {
        // An empty layout sends the code as it stands. Otherwise the code is first turned into
        // what that keyboard layout would type, and the scan has to undo this.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("line");
        QTest::newRow("US layout, a barcode")
            << QString() << QStringLiteral("6130000000011") << QStringLiteral("p-1:x1");
        // Digits are the hard case on AZERTY, where the digit keys type other characters without
        // Shift: the 1 key gives &.
        QTest::newRow("AZERTY, a barcode")
            << QStringLiteral("fr") << QStringLiteral("6130000000028") << QStringLiteral("p-2:x1");
        // The sku belongs to a variant, so the expected key names both: product p-9, variant
        // v-9-m, quantity 1.
        QTest::newRow("AZERTY, a variant's sku")
            << QStringLiteral("fr") << QStringLiteral("PL-BL-M") << QStringLiteral("p-9:v-9-mx1");
        QTest::newRow("Arabic, a sku")
            << QStringLiteral("ar") << QStringLiteral("CAF-250") << QStringLiteral("p-1:x1");
        QTest::newRow("Arabic, lower-case sku")
            << QStringLiteral("ar") << QStringLiteral("sem-1k") << QStringLiteral("p-4:x1");
    }

    void aScannerIsHeardWhereverTheFocusIs() {
        QFETCH(QString, layout);
        QFETCH(QString, code);
        QFETCH(QString, line);
        SellingScreen screen;
        QLineEdit* search = screen.selling()->catalogue()->searchField();
        // Some text is put in beforehand, so that the check for an empty field after the scan
        // proves something.
        search->setText(QStringLiteral("pol"));
        screen.cart()->findChild<QPushButton*>()->setFocus(); // not the search field
        screen.home->activateWindow();
        // No widget has the focus until the window is active, and typeKeys needs one to send its
        // keys to.
        QTRY_VERIFY(QApplication::focusWidget());
        typeKeys(layout.isEmpty() ? code : typedThroughLayout(code, layout), 5);
        // The whole list is compared, so a code that was added twice or matched a second product
        // fails as well.
        QTRY_COMPARE(cartKeys(screen.state()), QStringList{line});
        // The scan empties the search field and hands it the focus for the next one.
        QCOMPARE(search->text(), QString());
        QTRY_COMPARE(QApplication::focusWidget(), search);
    }

    // A person typing in the search field is never taken for a scanner: the keys
    // reach the field, and Enter runs the field's own scan.
    void aPersonTypingReachesTheField() {
        SellingScreen screen;
        QLineEdit* search = screen.selling()->catalogue()->searchField();
        search->setFocus();
        screen.home->activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), search);
        // A gap of 140 ms instead of 5 marks a person typing. Enter is left out, so that the
        // field's text and the filtered grid can be checked before any scan.
        typeKeys(QStringLiteral("CAF"), 140, false);
        QTRY_COMPARE(search->text(), QStringLiteral("CAF"));
        QVERIFY(screen.state().cart().isEmpty());
        QCOMPARE(screen.selling()->catalogue()->model()->shownCount(), 1);
        // Completes the text to CAF-250. Enter then looks up the whole field, so p-1 is found only
        // if the first three letters really stayed there.
        QTest::keyClicks(search, QStringLiteral("-250"));
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(cartKeys(screen.state()), QStringList{QStringLiteral("p-1:x1")});
    }

    // A burst that comes while a sheet is open is not typed into its field.
    void aScanDuringThePaymentSheetWaits() {
        SellingScreen screen;
        waitForTask(screen.state()._addProduct(smallCatalogue().at(0).toObject()));
        // Must come before the checkout starts, so that the payment request is held when it
        // arrives and stays open while the keys are typed.
        screen.reg.dialogs->expectHeld<PaymentRequest>();
        auto checkout = screen.state()._checkout();
        QTRY_VERIFY(screen.reg.dialogs->holding());
        typeKeys(QStringLiteral("6130000000028"), 5);
        // The scan is held back, neither added to the cart being paid nor lost.
        QCOMPARE(cartKeys(screen.state()), QStringList{QStringLiteral("p-1:x1")});
        screen.reg.dialogs->release<PaymentRequest>(PaymentAmounts{450, 0});
        waitForTask(std::move(checkout));
        // Once the payment is answered the sale takes p-1 out of the cart, and the waiting scan
        // then opens the next one with p-2 alone.
        QTRY_COMPARE(cartKeys(screen.state()), QStringList{QStringLiteral("p-2:x1")});
    }

    void thePaymentSheet() {
        SheetHost host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.screen));
        // The request stays pending in answer while the test works the sheet, and is collected at
        // the end. The sheet is found as a child of the screen it covers.
        auto answer = host.dialogs.askPayment(paymentRequest(QStringLiteral("fr"), 1200));
        auto* sheet = host.screen.findChild<ModalSheet*>();
        QVERIFY(sheet);
        auto* cash = sheet->findChild<QLineEdit*>(QStringLiteral("cashField"));
        auto* card = sheet->findChild<QLineEdit*>(QStringLiteral("cardField"));
        auto* remaining = sheet->findChild<QLabel*>(QStringLiteral("remaining"));
        auto* confirm = sheet->findChild<QPushButton*>(QStringLiteral("confirmSale"));
        // The total is grouped with a narrow no-break space, while the editable fields below hold
        // plain digits.
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("paymentTotal"))->text(),
                 QStringLiteral("1\u202F200 DA"));
        // The sheet opens with the full total as cash and nothing by card, which is already
        // balanced and can be confirmed at once.
        QCOMPARE(cash->text(), QStringLiteral("1200"));
        QCOMPARE(card->text(), QStringLiteral("0"));
        QVERIFY(confirm->isEnabled());
        QCOMPARE(remaining->property("state").toString(), QStringLiteral("balanced"));

        // Selecting the text first makes the typed digits replace the prefilled amount instead of
        // being added to it.
        cash->selectAll();
        QTest::keyClicks(cash, QStringLiteral("1500"));
        // 1200 - 1500 leaves -300. Too much blocks the sale under the same "short" state, because
        // cash and card must add up to the total exactly.
        QVERIFY(remaining->text().contains(QStringLiteral("-300 DA")));
        QCOMPARE(remaining->property("state").toString(), QStringLiteral("short"));
        QVERIFY(!confirm->isEnabled());

        cash->selectAll();
        // Characters other than digits are dropped as they are typed, leaving 700 and 500, which
        // add up to 1200 again.
        QTest::keyClicks(cash, QStringLiteral("7x0-0"));
        card->selectAll();
        QTest::keyClicks(card, QStringLiteral("5 0 0"));
        QCOMPARE(cash->text(), QStringLiteral("700"));
        QCOMPARE(card->text(), QStringLiteral("500"));
        QVERIFY(confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
        QCOMPARE(waitForTask(std::move(answer)), std::optional(PaymentAmounts{700, 500}));
    }

    // 2,000 DA handed over for 1,320: 680 DA to give back, and the sale still records
    // the cash part only. Paid partly by card, the change counts against the cash part.
    void theChangeDue_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("change");
        QTest::addColumn<PaymentAmounts>("paid");
        // The amount is wrapped in the Unicode marks U+2066 and U+2069, which isolate it as
        // left-to-right text. The comparison is exact, so they are part of the expected string.
        QTest::newRow("all in cash")
            << QString() << QStringLiteral("2000") << QStringLiteral("\u2066680 DA\u2069")
            << PaymentAmounts{1320, 0};
        QTest::newRow("left empty")
            << QString() << QString() << QStringLiteral("—") << PaymentAmounts{1320, 0};
        // 1000 does not cover 1320, so a dash is shown instead of a negative change. The sale can
        // still be confirmed, since the amount received is optional.
        QTest::newRow("not enough yet") << QString() << QStringLiteral("1000")
                                        << QStringLiteral("—") << PaymentAmounts{1320, 0};
        // With 1000 by card, 320 remains in cash; 500 handed over gives 500 - 320 = 180 back.
        QTest::newRow("split with a card")
            << QStringLiteral("1000") << QStringLiteral("500")
            << QStringLiteral("\u2066180 DA\u2069") << PaymentAmounts{320, 1000};
        QTest::newRow("letters are dropped")
            << QString() << QStringLiteral("2a0b0c0") << QStringLiteral("\u2066680 DA\u2069")
            << PaymentAmounts{1320, 0};
    }

    void theChangeDue() {
        QFETCH(QString, card);
        QFETCH(QString, received);
        QFETCH(QString, change);
        QFETCH(PaymentAmounts, paid);
        SheetHost host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.screen));
        auto answer = host.dialogs.askPayment(paymentRequest(QStringLiteral("en"), 1320));
        auto* sheet = host.screen.findChild<ModalSheet*>();
        QVERIFY(sheet);
        auto* receivedField = sheet->findChild<QLineEdit*>(QStringLiteral("receivedField"));
        auto* due = sheet->findChild<QLabel*>(QStringLiteral("changeDue"));
        QVERIFY(receivedField->text().isEmpty()); // optional, empty at first
        QCOMPARE(due->text(), QStringLiteral("—"));
        // An empty card column keeps the prefilled amounts, all in cash. Otherwise both fields are
        // rewritten so that they still add up to 1320 and the sale can be confirmed.
        if (!card.isEmpty()) {
            auto* cash = sheet->findChild<QLineEdit*>(QStringLiteral("cashField"));
            cash->selectAll();
            QTest::keyClicks(cash, QString::number(1320 - card.toLongLong()));
            auto* cardField = sheet->findChild<QLineEdit*>(QStringLiteral("cardField"));
            cardField->selectAll();
            QTest::keyClicks(cardField, card);
        }
        QTest::keyClicks(receivedField, received);
        QCOMPARE(due->text(), change);
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("confirmSale")),
                          Qt::LeftButton);
        // The answer holds the cash and card parts of the price; the amount handed over must not
        // find its way into it.
        QCOMPARE(waitForTask(std::move(answer)), std::optional(paid));
    }

    void theVariantSheetChoosesWithATap() {
        SheetHost host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.screen));
        // The answer is the position in this list counted from 0, so tapping "Bleu L" must give 1.
        auto answer = host.dialogs.chooseVariant(
            {QStringLiteral("Polo piqué"), {QStringLiteral("Bleu M"), QStringLiteral("Bleu L")}});
        auto* list = host.screen.findChild<QListWidget*>(QStringLiteral("variantList"));
        QVERIFY(list);
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(waitForTask(std::move(answer)), std::optional(1));
    }

    // From 800×600 up the cart's total and buttons keep their size and never
    // overlap; the empty cart's text stays whole; the grid gives way.
    void theCartKeepsItsRoomOnSmallWindows_data() {
        // 999 and 1000 stand on either side of the width where the body changes from stacked to
        // side by side, so both arrangements are measured.
        QTest::addColumn<QSize>("size");
        QTest::newRow("800×600") << QSize(800, 600);
        QTest::newRow("999×700") << QSize(999, 700);
        QTest::newRow("1000×600") << QSize(1000, 600);
        QTest::newRow("1366×768") << QSize(1366, 768);
    }

    void theCartKeepsItsRoomOnSmallWindows() {
        QFETCH(QSize, size);
        SellingScreen screen(size.width(), size.height());
        CartPanel* cart = screen.cart();
        QTRY_COMPARE(screen.home->size(), size);
        QCoreApplication::sendPostedEvents(); // the layouts settle
        // Widgets under different parents have different origins. Mapping them all to the cart's
        // coordinates makes their rectangles comparable.
        const auto inCart = [cart](QWidget* widget) {
            return QRect(widget->mapTo(cart, QPoint(0, 0)), widget->size());
        };
        QPushButton* checkout = cart->checkoutButton();
        QPushButton* receipt = cart->receiptButton();
        // The checkout button keeps a fixed height of 52 pixels at all four sizes, while the
        // receipt button may grow but not fall below its size hint.
        QCOMPARE(checkout->height(), 52);
        QVERIFY(receipt->height() >= receipt->sizeHint().height());
        QVERIFY(!inCart(checkout).intersects(inCart(receipt)));
        QVERIFY(cart->rect().contains(inCart(receipt)));
        // The empty cart's two lines of text are whole and inside the panel.
        for (QLabel* text : cart->emptyState()->findChildren<QLabel*>()) {
            // Empty or hidden labels show no text that could be cut off.
            if (text->text().isEmpty() || !text->isVisible())
                continue;
            const QRect shown(text->mapTo(cart->emptyState(), QPoint(0, 0)), text->size());
            QVERIFY2(cart->emptyState()->rect().contains(shown), qPrintable(text->text()));
            // A label lower than its size hint cuts its text. The check is retried because the
            // height can still change while the layout settles.
            QTRY_VERIFY2(text->height() >= text->sizeHint().height(),
                         qPrintable(QStringLiteral("%1: %2 < %3")
                                        .arg(text->text())
                                        .arg(text->height())
                                        .arg(text->sizeHint().height())));
        }
    }

    // Stacked in small windows, a whole row of tiles (price and stock included)
    // shows above at least two whole cart lines; side by side from 1,000 pixels.
    void smallWindowsShowTilesAndTwoLines_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("800×600") << QSize(800, 600) << false;
        QTest::newRow("999×700") << QSize(999, 700) << false;
        QTest::newRow("1024×768") << QSize(1024, 768) << true;
    }

    void smallWindowsShowTilesAndTwoLines() {
        QFETCH(QSize, size);
        QFETCH(bool, sideBySide);
        SellingScreen screen(size.width(), size.height());
        QTRY_COMPARE(screen.home->size(), size);
        // The two additions run one after the other, each waited for, so the cart holds two
        // separate lines before anything is measured.
        waitForTask(screen.state()._addProduct(smallCatalogue().at(0).toObject()));
        waitForTask(screen.state()._addProduct(smallCatalogue().at(1).toObject()));
        QCoreApplication::sendPostedEvents(); // the layouts settle
        QCOMPARE(screen.selling()->body()->sideBySide(), sideBySide);
        QTableView* grid = screen.grid();
        const QRect firstTile = grid->visualRect(grid->model()->index(0, 0));
        // The tile must lie inside the viewport as a whole; merely touching it would let the price
        // or stock be cut off. Testing the first tile is enough for its height, as the tiles of a
        // row share it.
        QVERIFY2(grid->viewport()->rect().contains(firstTile),
                 qPrintable(QStringLiteral("tile %1 in %2")
                                .arg(firstTile.height())
                                .arg(grid->viewport()->height())));
        const QList<CartLineRow*> rows = screen.cart()->lineRows();
        QCOMPARE(rows.size(), 2);
        for (CartLineRow* row : rows) {
            QWidget* shownIn = row->parentWidget()->parentWidget(); // the scroll area's viewport
            // The row's position is taken relative to the visible area, so a line that has to be
            // scrolled to falls outside and fails.
            const QRect shown(row->mapTo(shownIn, QPoint(0, 0)), row->size());
            QVERIFY2(
                shownIn->rect().contains(shown),
                qPrintable(
                    QStringLiteral("line at %1 of %2").arg(shown.bottom()).arg(shownIn->height())));
        }
    }
};

// The tests need a QApplication for their widgets and focus, which this main creates before
// running them.
QTEST_MAIN(TestSellingWidgets)
#include "test_selling_widgets.moc"
