// How changes reach the selling view's grid: a pass with nothing new leaves it as
// drawn, a changed product redraws its tile in place, a product that starts to
// match the search text shows once the new catalogue is indexed, and a keystroke
// touches the search and the grid only.

#include "support/register_fixture.h"
#include "support/scripted_server.h"

#include "ui/catalogue_grid_model.h"
#include "ui/catalogue_panel.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"

#include "app/pos_home_state.h"
#include "core/json_read.h"
#include "core/wait_for.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

using Change = PosHomeState::Change;
using Changes = PosHomeState::Changes;

// The next pull's answer: the given products changed, under a new cursor.
QJsonObject pulled(const QJsonArray& products, const QString& cursor) {
    return {{QStringLiteral("products"), products}, {QStringLiteral("cursor"), cursor}};
}

// The small catalogue's product with this uuid, its price replaced and its other fields kept; a
// uuid not in the catalogue gives an empty object.
QJsonObject repriced(const QString& uuid, int price) {
    for (const QJsonValue& value : smallCatalogue()) {
        QJsonObject product = value.toObject();
        if (json::uuidText(value) == uuid) {
            product.insert(QStringLiteral("price"), price);
            return product;
        }
    }
    return {};
}

// A register selling the small catalogue, whose back office answers each pull
// with `changes` and everything else with an empty payload.
struct Fixture {
    // The script reads this at the time of each pull, so a test sets it just before pass(). Until
    // then a pull gets an empty payload.
    QJsonObject changes;
    ScriptedServer server{[this](const RecordedRequest& request) -> std::optional<ScriptedAnswer> {
        if (request.path.endsWith(QStringLiteral("/pos/changes")))
            return ScriptedAnswer::data(changes);
        return ScriptedAnswer::data({});
    }};
    // The order of these members matters. The server must be listening before its address goes
    // into the seed, and the view, declared last, is destroyed before the state it was built on.
    RegisterFixture reg{RegisterFixture::Seed{server.baseUrl(), smallCatalogue(), {}}};
    std::unique_ptr<PosHomeState> state;
    std::unique_ptr<SellingView> view;

    Fixture() {
        reg.start([this](const QString& baseUrl, PosHomeServices services) {
            state = std::make_unique<PosHomeState>(baseUrl, std::move(services));
            view = std::make_unique<SellingView>(*state);
            // Connected before start(), so what the state announces while it starts already
            // reaches the view.
            QObject::connect(state.get(), &PosHomeState::changed, view.get(),
                             &SellingView::refresh);
            // Brings the view up to date with the state as built, without waiting for a first
            // signal.
            view->refresh();
            state->start();
            return state.get();
        });
        view->resize(1200, 800);
        view->show();
    }

    CatalogueGridModel* model() const { return view->catalogue()->model(); }
    QLineEdit* search() const { return view->catalogue()->searchField(); }
    // The tile showing the n-th shown product.
    QModelIndex tile(int shown) const {
        // Products fill the grid row by row: with 4 columns, the product at 6 is in row 1, column
        // 2, both counted from 0.
        return model()->index(shown / model()->columns(), shown % model()->columns());
    }
    // Waits for one sync, so a test can check its effects on the next line.
    void pass() { waitForTask(state->_sync()); }
};

// Every concern the state announced while the spy listened.
Changes announced(const QSignalSpy& spy) {
    // The flags of all the signals are joined, so a concern counts even if only one of them
    // carried it; no signals give an empty set.
    Changes all;
    for (const QList<QVariant>& arguments : spy)
        all |= arguments.at(0).value<Changes>();
    return all;
}

} // namespace

class TestCatalogueUpdates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyPosTheme(*qApp); }

    void aPassWithNothingNewLeavesTheGridAsDrawn() {
        Fixture fixture;
        // The spies start once the fixture is up, so what its own start caused is not counted.
        QSignalSpy resets(fixture.model(), &QAbstractItemModel::modelReset);
        QSignalSpy redraws(fixture.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy changes(fixture.state.get(), &PosHomeState::changed);
        fixture.pass();
        // Without this check, the zero counts below would also hold for a pass that failed to
        // reach the server.
        QVERIFY(fixture.state->online());
        QVERIFY(!announced(changes).testFlag(Change::Catalogue));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(redraws.size(), 0);
    }

    void aChangedProductRedrawsItsTileInPlace() {
        Fixture fixture;
        // The tile is first seen with the old price, so the 4242 read at the end must come from
        // the pass.
        QCOMPARE(
            fixture.model()->data(fixture.tile(2), CatalogueGridModel::PriceRole).toString(),
            fixture.state->_money(smallCatalogue().at(2)[QStringLiteral("price")].toInteger()));
        fixture.changes = pulled({repriced(QStringLiteral("p-3"), 4242)}, QStringLiteral("2"));
        QSignalSpy resets(fixture.model(), &QAbstractItemModel::modelReset);
        QSignalSpy redraws(fixture.model(), &QAbstractItemModel::dataChanged);
        fixture.pass();
        QCOMPARE(fixture.state->products().at(2)[QStringLiteral("price")].toInteger(), 4242);
        QCOMPARE(resets.size(), 0); // the same tiles in the same places
        // How many redraws come is left open; the price read from the tile below shows that the
        // right data arrived.
        QVERIFY(!redraws.isEmpty());
        QCOMPARE(fixture.model()->data(fixture.tile(2), CatalogueGridModel::PriceRole).toString(),
                 fixture.state->_money(4242));
    }

    void theSearchShowsTheNewCataloguesMatches() {
        Fixture fixture;
        // The text is typed while nothing matches, so a match that shows later can only come from
        // the new catalogue.
        fixture.search()->setText(QStringLiteral("nouveauté"));
        QCOMPARE(fixture.model()->shownCount(), 0);
        // Starts from p-1 but takes a uuid of its own, so it arrives as a further product and not
        // as a change to p-1. Its title has a capital where the search text has none, so the match
        // also needs the search to ignore case.
        QJsonObject added = repriced(QStringLiteral("p-1"), 990);
        added.insert(QStringLiteral("uuid"), QStringLiteral("p-new"));
        added.insert(QStringLiteral("sku"), QStringLiteral("NEW-1"));
        added.insert(QStringLiteral("titleFr"), QStringLiteral("Nouveauté du jour"));
        fixture.changes = pulled({added}, QStringLiteral("2"));
        fixture.pass();
        // The pass must not touch what the cashier typed; the new match has to appear under the
        // same text.
        QCOMPARE(fixture.search()->text(), QStringLiteral("nouveauté"));
        QCOMPARE(fixture.model()->shownCount(), 1);
        QCOMPARE(fixture.model()->productAt(fixture.tile(0))->value(QStringLiteral("uuid")),
                 QJsonValue(QStringLiteral("p-new")));
    }

    void aKeystrokeTouchesTheSearchOnly() {
        Fixture fixture;
        QSignalSpy changes(fixture.state.get(), &PosHomeState::changed);
        QTest::keyClick(fixture.search(), Qt::Key_C);
        // Compares the whole set rather than testing one flag, so any further concern announced by
        // the keystroke fails the test.
        QCOMPARE(announced(changes), Changes(Change::Search));
        // The grid must show as many products as the state's own filter lets through.
        QCOMPARE(fixture.model()->shownCount(),
                 qsizetype(fixture.state->filteredProducts().size()));
        // The letter must leave some products out; otherwise a search that filters nothing would
        // pass the check above.
        QVERIFY(fixture.model()->shownCount() < smallCatalogue().size());
    }
};

QTEST_MAIN(TestCatalogueUpdates)
#include "test_catalogue_updates.moc"
