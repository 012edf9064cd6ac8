/*
 * Shows the selling view in a window of its own, at exact pixel sizes, and compares widget
 * geometry, grid model data and label texts with fixed expectations. Fixture starts a register
 * offline, builds the state and the view from the services it is handed, and links them so that a
 * change of state refreshes the view. Tests then set the window's size with showAt before they
 * measure anything, since the layout follows from the width. Changes that pass through the event
 * loop are awaited with the QTRY macros, while the others are compared at once.
 */
#include "support/register_fixture.h"

#include "ui/cart_panel.h"
#include "ui/catalogue_grid_model.h"
#include "ui/catalogue_panel.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"
#include "ui/storage_warning.h"

#include "app/pos_home_state.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// A register selling the given catalogue, its selling view on its own.
struct Fixture {
    // Members are destroyed in reverse order: the view goes first, then the state it refers to,
    // then the register behind both. Moving the view above _state would leave it holding a
    // dangling reference during teardown.
    RegisterFixture reg;
    std::unique_ptr<PosHomeState> _state;
    // Borrowed pointer, used by the tests to drive the state; _state keeps the ownership.
    PosHomeState* state = nullptr;
    std::unique_ptr<SellingView> view;

    explicit Fixture(const QJsonArray& catalogue, bool persistentStorage = true)
        : reg(RegisterFixture::Seed{RegisterFixture::offline, catalogue, {}, persistentStorage}) {
        // The services arrive as the callback's argument, so the state and the view can only be
        // built in here.
        reg.start([this](const QString& baseUrl, PosHomeServices services) {
            _state = std::make_unique<PosHomeState>(baseUrl, std::move(services));
            view = std::make_unique<SellingView>(*_state);
            // Connected before the state starts, so that changes announced during the start
            // already reach the view. The explicit refresh below covers what the state holds
            // before its first signal.
            QObject::connect(_state.get(), &PosHomeState::changed, view.get(),
                             &SellingView::refresh);
            view->refresh();
            _state->start();
            return _state.get();
        });
        state = reg.state;
    }

    // Waits for the window to be exposed and then for its width, because a window system may apply
    // a size late. A failed check leaves this helper only, and the calling test goes on.
    void showAt(int width, int height) {
        view->resize(width, height);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_COMPARE(view->width(), width);
    }
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test builds its own Fixture, so no state passes from one to the next.
class TestSellingView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyPosTheme(*qApp); }

    void theBodyBreaksAtOneThousandPixels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("1000: side by side") << 1000 << true;
        QTest::newRow("999: stacked") << 999 << false;
    }

    void theBodyBreaksAtOneThousandPixels() {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        Fixture fixture(smallCatalogue());
        fixture.showAt(width, 900);
        SellingBody* body = fixture.view->body();
        QCOMPARE(body->width(), width);
        QCOMPARE(body->sideBySide(), sideBySide);
        QWidget* catalogue = fixture.view->catalogue();
        QWidget* cart = fixture.view->cart();
        QWidget* divider = body->findChild<QWidget*>(QStringLiteral("bodyDivider"));
        QCOMPARE(divider->isVisible(), sideBySide);
        if (sideBySide) {
            QCOMPARE(divider->width(), 1);
            QCOMPARE(catalogue->width() + cart->width() + 1, width);
            // The widths stand 7 to 4 once the divider's pixel is taken off. At 1000 pixels 999
            // remain, and a split of 636 and 363 gives 636 * 4 / 363 = 7.008; the tolerance
            // absorbs the rounding to whole pixels.
            QVERIFY(qAbs(catalogue->width() * 4.0 / cart->width() - 7.0) < 0.05);
            QCOMPARE(catalogue->height(), body->height());
        } else {
            QCOMPARE(catalogue->width(), width);
            QCOMPARE(catalogue->height() + cart->height(), body->height());
            // Stacked, the heights stand 6 to 5: a body 900 pixels high would split into 491 and
            // 409, and 491 * 5 / 409 = 6.002.
            QVERIFY2(
                qAbs(catalogue->height() * 5.0 / cart->height() - 6.0) < 0.05,
                qPrintable(QStringLiteral("%1 : %2").arg(catalogue->height()).arg(cart->height())));
        }
    }

    void arabicMirrorsTheBody() {
        Fixture fixture(smallCatalogue());
        fixture.state->setLanguage(QStringLiteral("ar"));
        // 1200 pixels puts the two panels side by side, without which their x positions would say
        // nothing about mirroring.
        fixture.showAt(1200, 800);
        QCOMPARE(fixture.view->layoutDirection(), Qt::RightToLeft);
        QVERIFY(fixture.view->catalogue()->x() > fixture.view->cart()->x());
        fixture.state->setLanguage(QStringLiteral("fr"));
        QTRY_VERIFY(fixture.view->catalogue()->x() < fixture.view->cart()->x());
    }

    // Both widths lie below 1000, so the body is stacked and the catalogue is as wide as the
    // window. That lets the window's width stand for the catalogue's.
    void theGridHasThreeColumnsFrom740Pixels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("739") << 739 << 2;
        QTest::newRow("740") << 740 << 3;
    }

    void theGridHasThreeColumnsFrom740Pixels() {
        QFETCH(int, width);
        QFETCH(int, columns);
        Fixture fixture(smallCatalogue());
        fixture.showAt(width, 900);
        QTableView* grid = fixture.view->catalogue()->grid();
        QTRY_COMPARE(grid->model()->columnCount(), columns);
        // Division rounded up, so that a partly filled last row counts: 5 products in 3 columns
        // give (5 + 2) / 3 = 2 rows.
        const int rows = (int(smallCatalogue().size()) + columns - 1) / columns;
        QCOMPARE(grid->model()->rowCount(), rows);
        // Tiles are 1.48 times as wide as they are high, with 12 pixels between them;
        // stacked above the cart (below 1,000 pixels) no higher than a compact row.
        const int tileWidth = grid->columnWidth(0) - 12;
        const int tileHeight = grid->rowHeight(0) - 12;
        // The lower of the two limits wins: a tile 148 pixels wide would be 100 high, unless the
        // compact row allows less. One pixel of difference is left for rounding.
        const qreal shaped =
            std::min(tileWidth / 1.48, qreal(CataloguePanel::compactRowHeight - 12));
        QVERIFY2(qAbs(shaped - tileHeight) <= 1.0, qPrintable(QString::number(tileHeight)));
    }

    // The width sets every row's height: as the grid first shows and at each new
    // width, its scrolling and its tiles' places follow, down to the last row.
    void theGridIsLaidOutToItsLastRowAtEachWidth() {
        // At 1200 pixels the catalogue gets about 763 of them, enough for three columns, hence 100
        // rows for 300 products.
        Fixture fixture(generatedCatalogue(300));
        fixture.showAt(1200, 800);
        QTableView* grid = fixture.view->catalogue()->grid();
        QCOMPARE(grid->model()->rowCount(), 100);
        const auto laidOutToTheLastRow = [grid] {
            const int rowHeight = grid->rowHeight(0);
            const int last = grid->model()->rowCount() - 1;
            QCOMPARE(grid->rowHeight(last), rowHeight);
            // The scroll range is the height of all rows less the visible part, in pixels: 100
            // rows of 170 in a viewport of 600 would give 16,400. A range left over from an
            // earlier row height fails here.
            QTRY_COMPARE(grid->verticalScrollBar()->maximum(),
                         (last + 1) * rowHeight - grid->viewport()->height());
            grid->scrollToBottom();
            // QRect::bottom() is the last pixel inside the rectangle, so one is added to get the
            // edge that must meet the viewport's end.
            QTRY_COMPARE(grid->visualRect(grid->model()->index(last, 0)).bottom() + 1,
                         grid->viewport()->height());
        };
        laidOutToTheLastRow();
        const int before = grid->rowHeight(0);
        // 760 pixels stacks the panels but still leaves room for three columns, so the row count
        // stays at 100 while the row height changes.
        fixture.view->resize(760, 800);
        QTRY_VERIFY(grid->rowHeight(0) != before);
        laidOutToTheLastRow();
    }

    void typingFiltersTheGridAndTheCount() {
        Fixture fixture(smallCatalogue());
        fixture.showAt(1200, 800);
        CataloguePanel* panel = fixture.view->catalogue();
        auto* model = static_cast<CatalogueGridModel*>(panel->grid()->model());
        QCOMPARE(model->shownCount(), smallCatalogue().size());
        // The title found is "Couscous complet 1 kg", so the search ignores case. The checks that
        // follow do not wait: filtering is done by the time the key clicks return.
        QTest::keyClicks(panel->searchField(), QStringLiteral("COUS"));
        QCOMPARE(fixture.state->searchText(), QStringLiteral("COUS"));
        QCOMPARE(model->shownCount(), 1);
        QCOMPARE(model->index(0, 0).data(CatalogueGridModel::TitleRole).toString(),
                 QStringLiteral("Couscous complet 1 kg"));
        QVERIFY(panel->findChild<QLabel*>() != nullptr);
        // The count's label is found by its text among all of the panel's labels. The plural
        // "produits" is expected for one product too.
        bool countShown = false;
        for (QLabel* label : panel->findChildren<QLabel*>())
            countShown |= label->text() == QStringLiteral("1 produits");
        QVERIFY(countShown);

        panel->searchField()->clear();
        QCOMPARE(model->shownCount(), smallCatalogue().size());
    }

    // Malformed records keep their place in the grid instead of being dropped. A missing title
    // becomes a dash, a number or an object is shown as text, an unusable price counts as 0, and
    // 99.9 is cut down to 99, not rounded up.
    void oddProductRecordsShowTheirFallbacks() {
        const QJsonArray odd{
            QJsonValue(7),
            QJsonArray{QStringLiteral("not a record")},
            QJsonObject{},
            QJsonObject{{QStringLiteral("uuid"), 12},
                        {QStringLiteral("name"), 5},
                        {QStringLiteral("price"), QStringLiteral("cher")}},
            QJsonObject{{QStringLiteral("titleFr"), QJsonObject{{QStringLiteral("a"), 1}}},
                        {QStringLiteral("priceAmount"), 99.9},
                        {QStringLiteral("variants"), 3}},
        };
        Fixture fixture(odd);
        fixture.showAt(1200, 800);
        auto* model = static_cast<CatalogueGridModel*>(fixture.view->catalogue()->grid()->model());
        QCOMPARE(model->shownCount(), odd.size());
        // Turns a product's position into row and column for the three columns this width gives:
        // position 4 is row 1, column 1.
        auto cell = [model](int position) {
            return model->index(position / 3, position % 3);
        };
        QCOMPARE(cell(0).data(CatalogueGridModel::TitleRole).toString(), QStringLiteral("—"));
        QCOMPARE(cell(0).data(CatalogueGridModel::PriceRole).toString(), QStringLiteral("0 DA"));
        QCOMPARE(cell(3).data(CatalogueGridModel::TitleRole).toString(), QStringLiteral("5"));
        QCOMPARE(cell(3).data(CatalogueGridModel::PriceRole).toString(), QStringLiteral("0 DA"));
        QCOMPARE(cell(4).data(CatalogueGridModel::TitleRole).toString(),
                 QStringLiteral("{\"a\":1}"));
        QCOMPARE(cell(4).data(CatalogueGridModel::PriceRole).toString(), QStringLiteral("99 DA"));
        QVERIFY(!fixture.view->grab().isNull()); // painting them does not fail either
    }

    void theStorageWarningShowsOnlyWhileDataMayBeCleared() {
        Fixture fixture(smallCatalogue(), false);
        fixture.showAt(1200, 800);
        // The value is optional, so this waits for a known false; a state that has no answer yet
        // does not match.
        QTRY_COMPARE(fixture.state->persistentStorage(), std::optional<bool>(false));
        QVERIFY(fixture.view->storageWarning()->isVisible());
        bool explained = false;
        for (QLabel* label : fixture.view->storageWarning()->findChildren<QLabel*>())
            explained |= label->text().startsWith(QStringLiteral("Le navigateur peut effacer"));
        QVERIFY(explained);
        Fixture kept(smallCatalogue(), true);
        kept.showAt(1200, 800);
        QVERIFY(!kept.view->storageWarning()->isVisible());
    }

    void anEmptyCatalogueSaysSo() {
        Fixture fixture(QJsonArray{});
        fixture.showAt(1200, 800);
        bool said = false;
        // findChildren returns hidden labels as well, so the text counts only when its label is
        // visible.
        for (QLabel* label : fixture.view->catalogue()->findChildren<QLabel*>())
            said |=
                label->isVisible() && label->text() == QStringLiteral("Aucun produit synchronisé.");
        QVERIFY(said);
    }
};

// Supplies a main that creates the QApplication. The .moc file has to be included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSellingView)
#include "test_selling_view.moc"
