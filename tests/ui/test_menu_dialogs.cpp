// The options menu's sheets as widgets: the return, the stock adjustment with its
// searchable drop-down, the cash amount, the list of operations and alerts and its
// confirmation; each usable in a window of 800 by 600 and mirrored in Arabic.

#include "support/catalogue_fixtures.h"

#include "app/stock_choices.h"
#include "core/wait_for.h"
#include "ui/dialogs/widget_dialogs.h"
#include "ui/filterable_choice.h"
#include "ui/modal_sheet.h"
#include "ui/pos_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// A window of the smallest size the register supports, in a direction.
struct Window {
    // Declared in the order they depend on each other and destroyed in reverse: the content is a
    // member, not a heap object, so it must leave the screen before the screen deletes its
    // children.
    QWidget screen;
    QWidget content{&screen};
    WidgetDialogs dialogs{&screen, &content};

    // The direction is set before any dialog opens, and child widgets inherit it; this is what
    // mirrors the sheets in the Arabic tests.
    explicit Window(Qt::LayoutDirection direction = Qt::LeftToRight) {
        screen.setLayoutDirection(direction);
        screen.resize(800, 600);
        screen.show();
        if (!QTest::qWaitForWindowExposed(&screen))
            qFatal("the window did not show");
    }

    // Searched anew at each call; the tests also use it to see that a sheet is still open after a
    // key it should ignore.
    ModalSheet* sheet() const { return screen.findChild<ModalSheet*>(); }
    // Needs an open sheet. Gives null when no widget of that type has that name, which a test can
    // use to check that a button is absent.
    template <typename T> T* child(const char* name) const {
        return sheet()->findChild<T*>(QString::fromLatin1(name));
    }
    // The whole card shows inside the window.
    bool cardFits() const {
        // The card's position is relative to its parent, so its corner is first mapped to the
        // screen. A card of 480 by 600 at (160, 0) still fits in 800 by 600, and one pixel more in
        // height would not.
        const QRect card(sheet()->card()->mapTo(&screen, QPoint(0, 0)), sheet()->card()->size());
        return screen.rect().contains(card);
    }
};

// The lists of items go by position with the sales: the first sale has one item, the second none,
// the third two. The answer gives positions in these lists, so reordering them changes the numbers
// expected below.
ReturnRequest returnRequest() {
    return {QStringLiteral("Retour produit"),
            QStringLiteral("Vente"),
            QStringLiteral("Article"),
            QStringLiteral("Quantité à retourner"),
            QStringLiteral("Mode de remboursement"),
            QStringLiteral("Annuler"),
            QStringLiteral("Enregistrer le retour"),
            {QStringLiteral("V-0002 · 1\u202F200 DA"), QStringLiteral("V-0003 · 0 DA"),
             QStringLiteral("V-0001 · 900 DA")},
            {{QStringLiteral("p-5 x1")}, {}, {QStringLiteral("p-1 x2"), QStringLiteral("p-2 x1")}},
            {QStringLiteral("Espèces"), QStringLiteral("Carte externe")}};
}

StockAdjustmentRequest stockRequest(std::shared_ptr<const StockChoices> choices) {
    return {QStringLiteral("Ajustement de stock"),
            QStringLiteral("Produit"),
            QStringLiteral("Ajouter"),
            QStringLiteral("Retirer"),
            QStringLiteral("Quantité"),
            QStringLiteral("Annuler"),
            QStringLiteral("Enregistrer"),
            std::move(choices)};
}

// The choices share ownership of their catalogue. A test can keep the pointer it passes to the
// sheet and ask the same object which labels and matches to expect.
std::shared_ptr<const StockChoices> choicesOf(const QJsonArray& products) {
    return std::make_shared<const StockChoices>(
        std::make_shared<const Catalogue>(recordsOf(products)), QStringLiteral("fr"));
}

} // namespace

// A test that opens a sheet must close it by a button, a key or dismiss() before it waits for the
// answer: the task ends only with the sheet.
class TestMenuDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyPosTheme(*qApp); }

    void theReturnSheet() {
        Window window;
        auto answer = window.dialogs.askReturn(returnRequest());
        QVERIFY(window.sheet());
        QVERIFY(window.cardFits());
        auto* sale = window.child<QComboBox>("returnSale");
        auto* item = window.child<QComboBox>("returnItem");
        auto* quantity = window.child<QLineEdit>("returnQuantity");
        auto* refund = window.child<QComboBox>("refundMethod");
        auto* save = window.child<QPushButton>("saveReturn");
        QCOMPARE(sale->currentIndex(), 0);
        QCOMPARE(item->currentText(), QStringLiteral("p-5 x1"));
        QCOMPARE(quantity->text(), QStringLiteral("1"));
        QCOMPARE(refund->currentText(), QStringLiteral("Espèces"));
        QVERIFY(save->isEnabled());

        // A sale without lines: nothing to choose, nothing to save.
        sale->setCurrentIndex(1);
        // Read straight after the change, with no wait: the items must follow the chosen sale at
        // once, or an item of the previous sale could be saved.
        QCOMPARE(item->count(), 0);
        QVERIFY(!save->isEnabled());
        // Another sale: its first line at once.
        sale->setCurrentIndex(2);
        QCOMPARE(item->count(), 2);
        QCOMPARE(item->currentText(), QStringLiteral("p-1 x2"));
        QVERIFY(save->isEnabled());
        item->setCurrentIndex(1);
        // Without the selection the keys would be added to the 1 already there. The letter and the
        // minus sign are refused, so "2a-5" leaves 25.
        quantity->selectAll();
        QTest::keyClicks(quantity, QStringLiteral("2a-5"));
        QCOMPARE(quantity->text(), QStringLiteral("25"));
        refund->setCurrentIndex(1);
        QTest::mouseClick(save, Qt::LeftButton);
        // Third sale, second item, the quantity as text, second refund method. The 25 is passed on
        // although the item reads "x1": the sheet does not limit the quantity to the line.
        QCOMPARE(waitForTask(std::move(answer)),
                 std::optional(ReturnAnswer{2, 1, QStringLiteral("25"), 1}));
    }

    void escapeCancelsTheReturn() {
        Window window;
        auto answer = window.dialogs.askReturn(returnRequest());
        QTest::keyClick(window.sheet(), Qt::Key_Escape);
        QCOMPARE(waitForTask(std::move(answer)), std::nullopt);
    }

    void theStockSheetFindsAVariantByTyping() {
        Window window;
        const auto choices = choicesOf(generatedCatalogue(3000));
        auto answer = window.dialogs.askStockAdjustment(stockRequest(choices));
        QVERIFY(window.cardFits());
        auto* product = window.child<FilterableChoice>("stockProduct");
        auto* add = window.child<QPushButton>("stockAdd");
        auto* remove = window.child<QPushButton>("stockRemove");
        // The sheet opens on the first entry, so the label at position 0 is expected.
        QCOMPARE(product->currentText(), choices->label(0));
        QVERIFY(add->isChecked() && !remove->isChecked());
        QCOMPARE(window.child<QLineEdit>("stockQuantity")->text(), QStringLiteral("1"));

        // Typing on the closed drop-down opens it, searching for what was typed.
        product->setFocus();
        // The first letter goes to the closed drop-down and must not be lost: it starts the search
        // text, and the other keys complete it to "sku-0-002".
        QTest::keyClicks(product, QStringLiteral("s"));
        QTRY_VERIFY(product->filterField());
        QLineEdit* filter = product->filterField();
        QTest::keyClicks(filter, QStringLiteral("ku-0-002"));
        const QList<int> matches = choices->matching(QStringLiteral("sku-0-002"));
        // The third match is chosen below, so there must be at least three.
        QVERIFY(matches.size() > 2);
        QCOMPARE(product->filteredList()->model()->rowCount(), matches.size());
        // Down moves in the list while the keyboard stays in the field; Escape
        // there closes the list, not the sheet.
        QTest::keyClick(filter, Qt::Key_Down);
        QTest::keyClick(filter, Qt::Key_Down);
        // Two presses lead to row 2, so the first match was already current when the list was
        // filtered.
        QCOMPARE(product->filteredList()->currentIndex().row(), 2);
        QTest::keyClick(filter, Qt::Key_Return);
        QTRY_VERIFY(!product->filterField());
        // The row in the filtered list is turned back into a position among all the choices: row 2
        // stands for matches.at(2), not for entry 2.
        QCOMPARE(product->currentIndex(), matches.at(2));
        QCOMPARE(product->currentText(), choices->label(matches.at(2)));
        // A search without a match empties the list, and Escape there must leave both the sheet
        // and the earlier choice as they were.
        product->openFilter(QStringLiteral("zzz"));
        QCOMPARE(product->filteredList()->model()->rowCount(), 0);
        QTest::keyClick(product->filterField(), Qt::Key_Escape);
        QTRY_VERIFY(!product->filterField());
        QVERIFY(window.sheet()->isVisible());

        QTest::mouseClick(remove, Qt::LeftButton);
        // The two buttons exclude each other: checking one releases the other.
        QVERIFY(remove->isChecked() && !add->isChecked());
        QLineEdit* quantity = window.child<QLineEdit>("stockQuantity");
        quantity->selectAll();
        QTest::keyClicks(quantity, QStringLiteral("3"));
        QTest::mouseClick(window.child<QPushButton>("saveAdjustment"), Qt::LeftButton);
        // The position among all choices, true for a removal, and the quantity as text.
        QCOMPARE(waitForTask(std::move(answer)),
                 std::optional(StockAdjustmentAnswer{matches.at(2), true, QStringLiteral("3")}));
    }

    // However long the list, opening it asks only for the labels it shows.
    void aLongListOpensWithTheLabelsItShows() {
        Window window;
        // Placed directly in the window, without a sheet, so that only this widget asks for
        // labels.
        FilterableChoice choice(&window.screen);
        choice.resize(400, 44);
        choice.show();
        int asked = 0;
        // Takes the number of entries, a function that gives a label by position, and one that
        // gives the matching positions for a text. This one ignores the text and returns the last
        // entry, so the list has one row whatever is typed.
        choice.setChoices(
            1'000'000,
            [&asked](int entry) {
                ++asked;
                return QStringLiteral("Entry %1").arg(entry);
            },
            [](const QString&) { return QList<int>{999'999}; });
        QCOMPARE(choice.currentText(), QStringLiteral("Entry 0"));
        choice.showPopup();
        QTRY_VERIFY(choice.filteredList() && choice.filteredList()->isVisible());
        // Lets the list lay itself out and paint, which is when a view asks for its rows; counting
        // earlier could miss those requests.
        QCoreApplication::processEvents();
        // The limit leaves room for repeated requests for the same visible rows, yet is far below
        // the million entries a full read would need.
        QVERIFY2(asked < 200, qPrintable(QString::number(asked)));
        QTest::keyClicks(choice.filterField(), QStringLiteral("9"));
        QCOMPARE(choice.filteredList()->model()->rowCount(), 1);
        QTest::keyClick(choice.filterField(), Qt::Key_Return);
        QCOMPARE(choice.currentText(), QStringLiteral("Entry 999999"));
    }

    void theCashAmountSheet_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        // Typing replaces the initial text: the result is 5000, not 05000.
        QTest::newRow("opening: the 0 is replaced") << "0"
                                                    << "5000"
                                                    << "5000";
        // Confirming an empty field is still an answer, an empty text, and differs from the
        // missing value that a cancelled sheet gives.
        QTest::newRow("closing: empty until typed") << ""
                                                    << ""
                                                    << "";
        // The space and the letter are dropped one by one as they are typed, so "4 8x70" becomes
        // 4870 and the digits after them are kept.
        QTest::newRow("only digits are kept") << ""
                                              << "4 8x70"
                                              << "4870";
    }

    void theCashAmountSheet() {
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        Window window;
        auto asked = window.dialogs.askCashAmount(
            {QStringLiteral("Clôture de caisse"), QStringLiteral("Espèces comptées (DA)"), initial,
             QStringLiteral("Annuler"), QStringLiteral("Clôturer")});
        QVERIFY(window.cardFits());
        QLineEdit* field = window.child<QLineEdit>("cashAmount");
        QCOMPARE(field->text(), initial);
        // The keys are sent only once the field has the focus, as the sheet may give it after
        // opening.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(waitForTask(std::move(asked)), std::optional(answer));
    }

    // In Arabic the labels stand on the right, "Ajouter" first on the right.
    // "Set aside" acts only on an entry that can be set aside, and gives its position.
    void theOutboxSheetSetsAsideOnlyWhatMayBe() {
        Window window;
        OutboxListing listing{QStringLiteral("Opérations et alertes"),
                              QString(),
                              QStringLiteral("Mettre de côté"),
                              QStringLiteral("Fermer"),
                              {}};
        // Only entry 7 can be set aside. Its detail repeats 14 characters 20 times, 280 in all, so
        // the card must also fit the window with a very long text.
        for (int i = 0; i < 12; ++i)
            listing.entries.append(
                {QString::number(i), QStringLiteral("Vente"), QStringLiteral("15/12/2026 09:05"),
                 QStringLiteral("État"),
                 i == 7 ? QStringLiteral("déjà retourné ").repeated(20) : QString(), i == 7});
        auto answer = window.dialogs.chooseFromOutbox(listing);
        QVERIFY(window.cardFits());
        auto* list = window.child<QListWidget>("outboxList");
        auto* setAside = window.child<QPushButton>("setAsideOperation");
        QCOMPARE(list->count(), 12);
        QVERIFY(!setAside->isEnabled());
        QTest::keyClick(list, Qt::Key_Return); // nothing to set aside there
        // The sheet must still be open: Enter on an entry that cannot be set aside gives no answer
        // and closes nothing.
        QVERIFY(window.sheet());
        list->setCurrentRow(7);
        QVERIFY(setAside->isEnabled());
        QTest::mouseClick(setAside, Qt::LeftButton);
        // The position in the listing, which the caller has to map back to its operation.
        QCOMPARE(waitForTask(std::move(answer)), std::optional(7));
    }

    void anEmptyOutboxSheetSaysSoAndOnlyCloses() {
        Window window;
        auto answer = window.dialogs.chooseFromOutbox({QStringLiteral("Opérations et alertes"),
                                                       QStringLiteral("Rien"),
                                                       QStringLiteral("Mettre de côté"),
                                                       QStringLiteral("Fermer"),
                                                       {}});
        QCOMPARE(window.child<QLabel>("outboxEmpty")->text(), QStringLiteral("Rien"));
        // With no entries the button is absent, not just disabled, so closing is what remains.
        QVERIFY(!window.child<QPushButton>("setAsideOperation"));
        QTest::mouseClick(window.child<QPushButton>("closeOutbox"), Qt::LeftButton);
        QCOMPARE(waitForTask(std::move(answer)), std::nullopt);
    }

    // The keyboard starts on the answer that changes nothing.
    void theConfirmationStartsOnCancel_data() {
        QTest::addColumn<bool>("clickConfirm");
        QTest::newRow("Enter") << false;
        QTest::newRow("confirm clicked") << true;
    }

    void theConfirmationStartsOnCancel() {
        QFETCH(bool, clickConfirm);
        Window window(Qt::RightToLeft);
        auto answer = window.dialogs.askConfirmation(
            {QStringLiteral("Mettre cette opération de côté ?"),
             QStringLiteral("Elle ne sera plus envoyée."), QStringLiteral("Annuler"),
             QStringLiteral("Mettre de côté")});
        QVERIFY(window.cardFits());
        auto* cancel = window.child<QPushButton>("cancelConfirmation");
        // Enter acts on the focused button, so the focus decides what a hasty key press does; it
        // is checked before either way of answering.
        QTRY_COMPARE(window.sheet()->focusWidget(), cancel);
        if (clickConfirm)
            QTest::mouseClick(window.child<QPushButton>("confirmConfirmation"), Qt::LeftButton);
        else
            QTest::keyClick(cancel, Qt::Key_Return);
        // A plain bool, unlike the other sheets: refusing is an answer here, so Enter on Cancel
        // gives false and the confirm button true.
        QCOMPARE(waitForTask(std::move(answer)), clickConfirm);
    }

    void theSheetsMirrorInArabic() {
        Window window(Qt::RightToLeft);
        auto answer =
            window.dialogs.askStockAdjustment(stockRequest(choicesOf(QJsonArray{polo()})));
        QVERIFY(window.cardFits());
        auto* add = window.child<QPushButton>("stockAdd");
        // Both positions are mapped to the screen, since the buttons' own coordinates are relative
        // to their parents. The first choice must lie further right when mirrored.
        auto* remove = window.child<QPushButton>("stockRemove");
        QVERIFY(add->mapTo(&window.screen, QPoint()).x() >
                remove->mapTo(&window.screen, QPoint()).x());
        QLabel* label = nullptr;
        // Looked up by its text, as the test has no object name for it.
        for (QLabel* found : window.sheet()->findChildren<QLabel*>())
            if (found->text() == QStringLiteral("Produit"))
                label = found;
        QVERIFY(label);
        // A label's stored alignment does not change with the direction: AlignLeft is drawn on the
        // right in a right-to-left layout. visualAlignment gives the side really used.
        QVERIFY(QStyle::visualAlignment(label->layoutDirection(), label->alignment()) &
                Qt::AlignRight);
        // Closing the sheet from code counts as cancelling, so the answer is empty as it is after
        // Escape.
        window.sheet()->dismiss();
        QCOMPARE(waitForTask(std::move(answer)), std::nullopt);
    }
};

// Builds the application and runs the slots, with each _data slot feeding the test of the same
// name.
QTEST_MAIN(TestMenuDialogs)
#include "test_menu_dialogs.moc"
