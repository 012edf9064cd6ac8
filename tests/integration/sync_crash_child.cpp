// The register's outbox under fire: appends sales and uploads them in a loop until
// it is killed. Prints "stored UUID" once an append has been reported stored.
//   sync_crash_child DATA_FOLDER BASE_URL ACCESS_TOKEN IDENTITY_JSON BRANCH REGISTER

#include "support/memory_stores.h"
#include "support/operation_fixtures.h"

#include "core/pos_repository.h"
#include "core/preferences.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_keys.h"
#include "core/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace kavenori;

namespace {

QCoro::Task<> sellForever(std::shared_ptr<PosRepository> repo, QString branch, QString register_,
                          QString product) {
    for (int round = 1;; ++round) {
        const QJsonObject sale = co_await repo->saleOperation(branch, testing::saleLines(product),
                                                              testing::cashPayment(100), register_);
        co_await repo->enqueue(sale);
        std::printf("stored %s\n", qPrintable(sale.value(QStringLiteral("uuid")).toString()));
        std::fflush(stdout);
        if (round % 3 == 0) {
            try {
                co_await repo->sync();
            } catch (const std::exception&) {
                // offline for a moment: the outbox keeps everything
            }
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 8) {
        std::fprintf(stderr, "usage: %s DATA BASE_URL TOKEN IDENTITY BRANCH REGISTER PRODUCT\n",
                     argv[0]);
        return 2;
    }
    auto prefs = std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(
        QDir(args.at(1)).filePath(QStringLiteral("preferences.sqlite"))));
    auto secure = std::make_shared<testing::MemorySecureStore>();
    secure->values.insert(keys::accessToken, args.at(3));
    waitForTask(
        prefs->write(keys::identity, QJsonDocument::fromJson(args.at(4).toUtf8()).object()));
    auto repo = std::make_shared<PosRepository>(args.at(2), LocalStores{prefs, secure});
    waitForTask(sellForever(repo, args.at(5), args.at(6), args.at(7)));
    return 0;
}
