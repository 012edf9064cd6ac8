// Printing a receipt of the cart: the width dialog (scripted, then the real
// sheet), the job handed to the printing service, a dismissed dialog, and scans
// that wait while the preview is open.

#include "receipt_samples.h"

#include "support/capturing_printing.h"
#include "support/register_fixture.h"

#include "core/wait_for.h"
#include "ui/cart_panel.h"
#include "ui/dialogs/widget_dialogs.h"
#include "ui/modal_sheet.h"
#include "ui/pos_home.h"
#include "ui/selling_view.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

// Every test gets a fresh register from init() and starts it itself. Dialog answers are queued
// with expect() before the action that asks for them, and cleanup() checks that the script and the
// dialogs matched.
class TestReceiptFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<RegisterFixture> reg;
    // Shared with the register, so the test can read the jobs that the register handed over.
    std::shared_ptr<CapturingPrinting> printing;

    PosHomeState& state() { return *reg->state; }

    // Rebuilds the sample cart through the register's own way of adding products, one unit at a
    // time: 2 + 1 + 3 = 6 units on three lines.
    void fillCart() {
        const Cart cart = sampleReceiptCart();
        for (const CartLine& line : cart.lines()) {
            for (qint64 unit = 0; unit < line.quantity; ++unit) {
                // A product with variants opens a dialog, so its answer must be queued before the
                // product is added. Option 0 is the variant that sampleReceiptCart() uses.
                if (line.variant)
                    reg->dialogs->expect<VariantChoice>(0);
                waitForTask(state()._addProduct(line.product));
            }
        }
    }

private slots:
    void init() {
        reg = std::make_unique<RegisterFixture>();
        printing = std::make_shared<CapturingPrinting>();
        // Replaced before start(), which each test calls later, so that the register is built with
        // the capturing service.
        reg->printing = printing;
    }

    // Runs after each test and each data row. It catches mismatches both ways: a dialog nobody
    // scripted, and a scripted answer no dialog asked for.
    void cleanup() {
        QVERIFY2(reg->dialogs->unexpected().isEmpty(),
                 qPrintable(reg->dialogs->unexpected().join(u',')));
        QCOMPARE(reg->dialogs->unused(), 0);
        reg.reset();
    }

    void theChosenWidthPrintsTheCartAsItStands_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::newRow("fr, 58 mm")
            << QStringLiteral("fr") << QStringLiteral("Format du ticket") << 58;
        QTest::newRow("ar, 80 mm") << QStringLiteral("ar") << QStringLiteral("حجم الإيصال") << 80;
        QTest::newRow("en, 80 mm") << QStringLiteral("en") << QStringLiteral("Receipt width") << 80;
    }

    void theChosenWidthPrintsTheCartAsItStands() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(int, width);
        reg->start();
        state().setLanguage(language);
        fillCart();
        // A copy taken before printing, to compare the cart with afterwards.
        const QList<CartLine> before = state().cart().lines();
        reg->dialogs->expect<ReceiptWidthChoice>(width);
        waitForTask(state()._printTicket());

        const ReceiptWidthChoice asked = reg->dialogs->opened<ReceiptWidthChoice>().first();
        QCOMPARE(asked.title, title);
        QCOMPARE(asked.widthsMm, (QList<int>{58, 80}));
        QCOMPARE(printing->jobs.size(), 1);
        const CapturingPrinting::Job& job = printing->jobs.first();
        QCOMPARE(job.name, QStringLiteral("kavenori-pos-ticket.pdf"));
        // Built from the sample cart and not from the register's, so the comparison covers how the
        // products were added as well as how they were printed.
        ReceiptContent expected =
            receiptContent(sampleReceiptCart(), language,
                           QJsonObject{{QStringLiteral("name"), QStringLiteral("Alger Centre")}},
                           QDateTime::currentDateTime(), width);
        expected.dateTime = job.content.dateTime; // the minute may have turned meanwhile
        QCOMPARE(job.content, expected);
        // The time was copied into the expected receipt above, so that comparison cannot catch a
        // wrong one; its format is checked here instead.
        QVERIFY(QDateTime::fromString(job.content.dateTime, QStringLiteral("dd/MM/yyyy HH:mm"))
                    .isValid());
        QCOMPARE(job.document->page.sizeMm, QSizeF(width, 80));
        QVERIFY(job.document->pdf.startsWith("%PDF-"));
        // Printing leaves the cart as it was, and shows nothing.
        QCOMPARE(state().cart().lines().size(), before.size());
        QCOMPARE(state().messages().current(), std::nullopt);
    }

    void aDismissedWidthDialogPrintsNothing() {
        reg->start();
        fillCart();
        // An empty optional is the answer of a dismissed dialog.
        reg->dialogs->expect<ReceiptWidthChoice>(std::nullopt);
        waitForTask(state()._printTicket());
        QCOMPARE(printing->jobs.size(), 0);
        QCOMPARE(state().messages().current(), std::nullopt);
        // size() counts lines, not units: the six units stand on three lines.
        QCOMPARE(state().cart().size(), 3);
    }

    // No answer is queued, so a dialog opened by mistake would fail in cleanup() too.
    void anEmptyCartAsksNothing() {
        reg->start();
        waitForTask(state()._printTicket());
        QCOMPARE(reg->dialogs->opened<ReceiptWidthChoice>().size(), 0);
        QCOMPARE(printing->jobs.size(), 0);
    }

    void scansWaitUntilThePreviewCloses() {
        reg->start();
        waitForTask(state()._addProduct(smallCatalogue().at(0).toObject()));
        reg->dialogs->expect<ReceiptWidthChoice>(58);
        // The next job stays inside the printing service until release(), which stands for a
        // preview the cashier has not closed.
        printing->holdNext();
        // Kept and not awaited: the task cannot finish while the job is held, so waiting here
        // would block the test.
        auto printed = state()._printTicket();
        QTRY_VERIFY(printing->holding());
        state().scanned(QStringLiteral("6130000000028")); // the tea
        // Gives a scan that wrongly does not wait the chance to run. Without this, the check below
        // could pass merely because nothing had been processed yet.
        QCoreApplication::processEvents();
        QCOMPARE(state().cart().size(), 1);
        printing->release();
        waitForTask(std::move(printed));
        // The scan was held back, not dropped: the tea becomes the second line once the preview
        // closes.
        QTRY_COMPARE(state().cart().size(), 2);
        // The receipt shows only the coffee, the cart as it stood when printing began.
        QCOMPARE(printing->jobs.first().content.entries.size(), 1);
    }

    void theCartPanelsButtonStartsIt() {
        std::unique_ptr<PosHome> home;
        // The real window replaces the fixture's usual set-up: the function builds it from the
        // services it is given and returns its state, while `home` here keeps ownership.
        reg->start([&home](const QString& baseUrl, PosHomeServices services) {
            home = std::make_unique<PosHome>(baseUrl, std::move(services));
            home->resize(1280, 800);
            home->show();
            return &home->state();
        });
        QPushButton* button = home->sellingView()->cart()->receiptButton();
        QVERIFY(!button->isEnabled());
        waitForTask(state()._addProduct(smallCatalogue().at(0).toObject()));
        QTRY_VERIFY(button->isEnabled());
        reg->dialogs->expect<ReceiptWidthChoice>(80);
        button->click();
        QTRY_COMPARE(printing->jobs.size(), 1);
        QCOMPARE(printing->jobs.first().content.widthMm, 80);
        // The window goes before cleanup() takes the fixture apart, as the fixture was given a
        // pointer to the window's state.
        home.reset();
    }

    // The real sheet: "58 mm" and "80 mm" in every language; a tap chooses, Escape
    // dismisses.
    void theWidthSheet() {
        QWidget screen;
        // Declared after its parent, so it is destroyed first and detaches itself. In the opposite
        // order the parent would delete an object that lives on the stack.
        QWidget content(&screen);
        screen.resize(900, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        WidgetDialogs dialogs(&screen, &content);
        const ReceiptWidthChoice choice{QStringLiteral("حجم الإيصال"), {58, 80}};
        auto chosen = dialogs.chooseReceiptWidth(choice);
        // A QPointer turns null when its object is deleted, which lets the test see the sheet go.
        const QPointer<ModalSheet> first = screen.findChild<ModalSheet*>();
        auto* list = screen.findChild<QListWidget*>();
        QVERIFY(first && list);
        QCOMPARE(list->count(), 2);
        // Left to right in the Arabic list too.
        QCOMPARE(list->item(0)->text(), QStringLiteral("\u206658 mm\u2069"));
        // U+2066 and U+2069 open and close a left-to-right isolate, which keeps the number before
        // "mm" inside right-to-left text.
        QCOMPARE(list->item(1)->text(), QStringLiteral("\u206680 mm\u2069"));
        // The viewport is the part of a list that receives mouse events. The click lands on the
        // second row, hence the answer 80.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(waitForTask(std::move(chosen)), std::optional(80));
        // Also needed for the second half: while the first sheet still exists, findChild() could
        // return it instead of the new one.
        QTRY_VERIFY(!first); // closed and gone

        auto dismissed = dialogs.chooseReceiptWidth(choice);
        auto* sheet = screen.findChild<ModalSheet*>();
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(waitForTask(std::move(dismissed)), std::nullopt);
    }
};

// Real widgets are shown and clicked here, so the test needs a full widget application.
QTEST_MAIN(TestReceiptFlow)
#include "test_receipt_flow.moc"
