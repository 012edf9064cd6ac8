// Fills the register's own data folder (the one it opens without --data-dir, under
// XDG_DATA_HOME) and keyring entry with N generated products, an activated identity
// with its offline PIN (1234) and a branch: bench_seed_register N
// Prints the catalogue's size in bytes of JSON.
// The access token and the PIN go to the keyring, so run it in the same keyring
// session as the register it prepares.

#include "support/catalogue_fixtures.h"

#include "core/desktop_stores.h"
#include "core/store_keys.h"
#include "core/wait_for.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace kavenori;

namespace {

QCoro::Task<> seed(LocalStores stores, QJsonArray catalogue) {
    QList<Preferences::Change> changes;
    changes.append({keys::catalogue, catalogue});
    changes.append({keys::identity, testing::identityRecord()});
    changes.append(
        {keys::branch, QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                                   {QStringLiteral("name"), QStringLiteral("Alger Centre")}}});
    changes.append(
        {keys::register_, QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                                      {QStringLiteral("name"), QStringLiteral("Caisse 1")}}});
    changes.append({keys::activated, true});
    co_await stores.preferences->write(changes);
    co_await stores.secure->write(keys::accessToken, QStringLiteral("bench-token"));
    co_await stores.secure->write(keys::offlinePin(QStringLiteral("u-1")), QStringLiteral("1234"));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PRODUCTS\n", argv[0]);
        return 2;
    }
    DesktopStores desktop = openDesktopStores(QString());
    const QJsonArray catalogue = testing::generatedCatalogue(QByteArray(argv[1]).toInt());
    // The catalogue's size as JSON, for the figures measured against it.
    std::printf("%lld\n", static_cast<long long>(
                              QJsonDocument(catalogue).toJson(QJsonDocument::Compact).size()));
    try {
        waitForTask(seed(desktop.stores, catalogue));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    desktop.stores.preferences->waitForWrites();
    return 0;
}
