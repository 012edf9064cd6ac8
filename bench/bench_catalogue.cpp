// Catalogue figures with generated products (about 500 bytes each; 100,000 unless
// KAVENORI_BENCH_PRODUCTS says otherwise), each side against a raw baseline, the two
// taken in turns (A, B, A, B):
//  - restore of the cached catalogue, against reading its stored bytes straight from
//    the same SQLite file (the least a restore does);
//  - the screen's catalogue (its scan, search and stock-list indexes) made from the
//    restored records, against decoding each record once (what any index of the
//    records as Qt JSON values costs before it indexes anything);
//  - a 1 MB preferences write, against one raw durable SQLite write of its bytes.
// (Typing, scanning and tapping are in bench_selling.)

#include "bench_util.h"
#include "raw_sqlite.h"

#include "support/catalogue_fixtures.h"

#include "app/catalogue.h"
#include "core/large_buffers.h"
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

#include <sqlite3.h>

using namespace kavenori;
using namespace kavenori::bench;

namespace {

// The stored records of a key (chunks of records, in order), read straight from the
// preferences' SQLite file into one buffer of their size, allocated as the store does.
qsizetype storedBytes(const QString& path, const QString& key) {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray name = key.toUtf8();
    QByteArray value;
    sqlite3_prepare_v2(db, "SELECT total(length(records)) FROM record_chunks WHERE key = ?1", -1,
                       &select, nullptr);
    sqlite3_bind_text(select, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    if (sqlite3_step(select) == SQLITE_ROW)
        value.reserve(qsizetype(sqlite3_column_double(select, 0)));
    preferHugePages(value.data(), value.capacity());
    sqlite3_finalize(select);
    sqlite3_prepare_v2(db, "SELECT records FROM record_chunks WHERE key = ?1 ORDER BY chunk", -1,
                       &select, nullptr);
    sqlite3_bind_text(select, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    while (sqlite3_step(select) == SQLITE_ROW)
        value.append(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                     sqlite3_column_bytes(select, 0));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return value.size();
}

void restoreOfTheCachedCatalogue(const QTemporaryDir& folder, const QJsonArray& catalogue) {
    const QString path = folder.filePath(QStringLiteral("restore.sqlite"));
    {
        Preferences prefs(std::make_unique<SqlitePreferencesStore>(path));
        waitForTask(prefs.write(keys::catalogue, testing::recordsOf(catalogue)));
    }
    // Both read on a worker thread, as the store does.
    auto secure = std::make_shared<testing::MemorySecureStore>();
    const qsizetype productCount = catalogue.size();
    const Medians medians = interleavedMs(
        5,
        [&] {
            auto prefs =
                std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(path));
            PosRepository repo(QStringLiteral("https://localhost/api/v1"), {prefs, secure});
            const CachedBootstrap cached = waitForTask(repo.cachedBootstrap());
            if (cached.products.size() != productCount)
                std::abort();
        },
        [&] {
            QThreadPool worker;
            worker.setMaxThreadCount(1);
            const auto read = QtConcurrent::run(
                &worker, [&path] { return storedBytes(path, keys::catalogue.name); });
            if (read.result() == 0)
                std::abort();
        });
    report("restore of the cached catalogue", medians.work, "raw read of its stored bytes",
           medians.baseline);
}

void indexesOfTheRestoredCatalogue(const ProductRecords& records) {
    const Medians medians = interleavedMs(
        5, [&] { Catalogue catalogue(records); },
        [&] {
            qsizetype fields = 0;
            for (qsizetype i = 0; i < records.size(); ++i)
                fields += records.at(i).size();
            if (fields == 0)
                std::abort();
        });
    report("the screen's catalogue of the records", medians.work, "decoding each record once",
           medians.baseline);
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
    RawSqliteWriter raw(folder.filePath(QStringLiteral("raw.sqlite")));
    int round = 0;
    const Medians medians = interleavedMs(
        15,
        [&] {
            QJsonArray changed = value;
            changed.append(++round); // a new value each time: equal values are not written again
            waitForTask(prefs.write(keys::outbox, changed));
        },
        [&] { raw.write(encoded); });
    report("1 MB preferences write (encode + durable write)", medians.work, "raw SQLite insert",
           medians.baseline);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const int productCount = benchProductCount();
    const QJsonArray catalogue = testing::generatedCatalogue(productCount);
    const qsizetype bytes = QJsonDocument(catalogue).toJson(QJsonDocument::Compact).size();
    std::printf("catalogue: %d products, %.1f MB of JSON (%.0f bytes each)\n", productCount,
                double(bytes) / 1e6, double(bytes) / productCount);
    restoreOfTheCachedCatalogue(folder, catalogue);
    indexesOfTheRestoredCatalogue(testing::recordsOf(catalogue));
    oneMegabyteWrite(folder);
    return 0;
}
