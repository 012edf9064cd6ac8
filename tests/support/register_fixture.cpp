/*
 * Brings a register to the selling view in one of two ways. A seeded fixture writes what an
 * earlier sign-in would have left in the stores and unlocks with the PIN; signedInAt() fills the
 * stores through real requests and waits to be unlocked online. The _online flag, set at
 * construction, picks the path start() takes. Stores, dialogs and printing must be prepared before
 * start(), which hands them to the screen.
 */
#include "register_fixture.h"

#include "screen_services.h"

#include "core/branch_choice.h"
#include "core/json_read.h"
#include "core/pos_repository.h"
#include "core/wait_for.h"

#include <QTest>

namespace kavenori::testing {

namespace {

// The total is worked out from the line, so they agree: 2 units at 450 give 900. The line uuid is
// the sale item's with "-l" added, si-1-l for si-1.
QJsonObject recentSale(const QString& uuid, const QString& number, const QString& product,
                       qint64 quantity, qint64 unitPrice, const QString& saleItem) {
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("saleNumber"), number},
            {QStringLiteral("totalAmount"), quantity * unitPrice},
            {QStringLiteral("occurredAt"), QStringLiteral("2026-12-14T10:15:00.000")},
            {QStringLiteral("lines"),
             QJsonArray{QJsonObject{{QStringLiteral("lineUuid"), saleItem + QStringLiteral("-l")},
                                    {QStringLiteral("productUuid"), product},
                                    {QStringLiteral("quantity"), quantity},
                                    {QStringLiteral("unitPrice"), unitPrice},
                                    {QStringLiteral("saleItemUuid"), saleItem}}}}};
}

} // namespace

QJsonArray RegisterFixture::sampleRecentSales() {
    return {recentSale(QStringLiteral("sale-2"), QStringLiteral("V-0002"), QStringLiteral("p-5"), 1,
                       1200, QStringLiteral("si-2")),
            recentSale(QStringLiteral("sale-1"), QStringLiteral("V-0001"), QStringLiteral("p-1"), 2,
                       450, QStringLiteral("si-1"))};
}

RegisterFixture::RegisterFixture(QString baseUrl, bool online)
    : _baseUrl(std::move(baseUrl)), _online(online) {}

// Delegates with online false, so start() expects the lock view and the PIN even when the seed
// names a scripted server.
RegisterFixture::RegisterFixture(const Seed& seed) : RegisterFixture(seed.baseUrl, false) {
    _persistentStorage = seed.persistentStorage;
    stores.seedJson(QStringLiteral("pos_identity"), identityRecord());
    stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("token"));
    // The key ends in the uuid of the seeded identity, u-1, and must follow it if that changes.
    stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-1"), pin);
    stores.seedBoolean(QStringLiteral("pos_activated"), true);
    stores.seedJson(QStringLiteral("pos_branch"),
                    QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                                {QStringLiteral("name"), QStringLiteral("Alger Centre")}});
    stores.seedJson(QStringLiteral("pos_register"),
                    QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                                {QStringLiteral("name"), QStringLiteral("Caisse 1")}});
    stores.seedJson(QStringLiteral("pos_catalogue"), seed.catalogue);
    stores.seedJson(QStringLiteral("pos_recent_sales"), seed.recentSales);
}

std::unique_ptr<RegisterFixture>
RegisterFixture::signedInAt(const QString& baseUrl, const QString& email, const QString& password) {
    // The constructor is private, so std::make_unique can't call it.
    std::unique_ptr<RegisterFixture> fixture(new RegisterFixture(baseUrl, true));
    PosRepository repository(baseUrl, fixture->stores.stores);
    // The order is fixed: login gives the store, the store its branches, and the chosen branch
    // what to download. The repository ends with this function; what it saved stays in the
    // fixture's stores.
    const QJsonObject identity = waitForTask(repository.login(email, password));
    const QString store = json::firstStoreUuid(identity).value_or(QString());
    const QJsonArray branches = waitForTask(repository.branches(store));
    waitForTask(repository.bootstrap(store, json::uuidText(branchToLoad(branches, std::nullopt))));
    waitForTask(repository.savePin(pin));
    return fixture;
}

void RegisterFixture::start(const ScreenMaker& makeScreen) {
    // A maker starts its screen itself, since start() is called only on the fixture's own state.
    if (makeScreen) {
        state = makeScreen(_baseUrl, screenServices(stores, _persistentStorage, dialogs, printing));
    } else {
        _ownState = std::make_unique<PosHomeState>(
            _baseUrl, screenServices(stores, _persistentStorage, dialogs, printing));
        state = _ownState.get();
        state->start();
    }
    // A failed check returns from start() alone, so the calling test runs on unless it looks for
    // the failure.
    QTRY_VERIFY(state->identity().has_value());
    if (_online) {
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), PosView::Selling, 15000);
        QTRY_VERIFY(state->online());
    } else {
        QTRY_VERIFY(state->activated()); // the restore has read everything it needs
        QCOMPARE(state->view(), PosView::Lock);
        // The answer is scripted before _unlock() runs, because the dialog is asked for during
        // that call.
        dialogs->expect<PinDialogTexts>(pin);
        waitForTask(state->_unlock());
        QCOMPARE(state->view(), PosView::Selling);
        // The start-up load has failed and fallen back on the cache (its one branch).
        QTRY_COMPARE(state->branches().size(), 1);
    }
}

QStringList cartKeys(const PosHomeState& state) {
    QStringList keys;
    // Two units of a line with key p-1 read "p-1x2".
    for (const CartLine& line : state.cart().lines())
        keys.append(line.key() + QLatin1Char('x') + QString::number(line.quantity));
    return keys;
}

} // namespace kavenori::testing
