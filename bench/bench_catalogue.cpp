// Catalogue figures with 100,000 generated products (about 500 bytes each):
// restore of the cached catalogue and a 1 MB preferences write, each against a
// raw baseline. (Typing, scanning and tapping are in bench_selling.)

#include "bench_util.h"
#include "raw_sqlite.h"

#include "support/catalogue_fixtures.h"

#include "core/pos_repository.h"
#include "core/preferences.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_keys.h"
#include "core/wait_for.h"
#include "support/memory_stores.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace kavenori;
using namespace kavenori::bench;

namespace {

constexpr int productCount = 100000;

void restoreOfTheCachedCatalogue(const QTemporaryDir& folder, const QJsonArray& catalogue,
                                 const QByteArray& bytes) {
    const QString path = folder.filePath(QStringLiteral("restore.sqlite"));
    {
        Preferences prefs(std::make_unique<SqlitePreferencesStore>(path));
        waitForTask(prefs.write(keys::catalogue, testing::recordsOf(catalogue)));
    }
    // Both run on a worker thread, as the store decodes, and take turns so that
    // neither finds memory the other left warm.
    auto secure = std::make_shared<testing::MemorySecureStore>();
    std::vector<double> restores, parses;
    for (int round = 0; round < 5; ++round) {
        restores.push_back(medianMs(1, [&] {
            auto prefs =
                std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(path));
            PosRepository repo(QStringLiteral("https://localhost/api/v1"), {prefs, secure});
            const CachedBootstrap cached = waitForTask(repo.cachedBootstrap());
            if (cached.products.size() != productCount)
                std::abort();
        }));
        parses.push_back(medianMs(1, [&] {
            QThreadPool worker;
            worker.setMaxThreadCount(1);
            const auto parsed = QtConcurrent::run(
                &worker, [&bytes] { return QJsonDocument::fromJson(bytes).array().size(); });
            if (parsed.result() != productCount)
                std::abort();
        }));
    }
    std::sort(restores.begin(), restores.end());
    std::sort(parses.begin(), parses.end());
    const double restore = restores[2];
    const double parse = parses[2];
    report("restore of the cached catalogue", restore, "raw JSON parse (worker)", parse);
}

void oneMegabyteWrite(const QTemporaryDir& folder) {
    QJsonArray value;
    QByteArray encoded;
    for (int i = 0; encoded.size() < 1000000; ++i) {
        value.append(QStringLiteral("operation %1 ").arg(i).repeated(8));
        if (i % 500 == 0)
            encoded = QJsonDocument(value).toJson(QJsonDocument::Compact);
    }
    encoded = QJsonDocument(value).toJson(QJsonDocument::Compact);
    Preferences prefs(
        std::make_unique<SqlitePreferencesStore>(folder.filePath(QStringLiteral("write.sqlite"))));
    int round = 0;
    const double write = medianMs(15, [&] {
        QJsonArray changed = value;
        changed.append(++round); // a new value each time: equal values are not written again
        waitForTask(prefs.write(keys::outbox, changed));
    });
    const double raw = rawSqliteWriteMs(folder.filePath(QStringLiteral("raw.sqlite")), encoded, 15);
    report("1 MB preferences write (encode + durable write)", write, "raw SQLite insert", raw);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QJsonArray catalogue = testing::generatedCatalogue(productCount);
    const QByteArray bytes = QJsonDocument(catalogue).toJson(QJsonDocument::Compact);
    std::printf("catalogue: %d products, %.1f MB of JSON (%.0f bytes each)\n", productCount,
                bytes.size() / 1e6, double(bytes.size()) / productCount);
    restoreOfTheCachedCatalogue(folder, catalogue, bytes);
    oneMegabyteWrite(folder);
    return 0;
}
