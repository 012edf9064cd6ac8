// A pull that changes 1,000 of the catalogue's products (KAVENORI_BENCH_CHANGED to
// change; KAVENORI_BENCH_PRODUCTS in the catalogue, 100,000 unless set), against the reference back
// office running as a process of its own: time and peak memory, beside the work a pull must do at
// the least (write the changed records' text durably), taken in turns. Then the screen's side of
// the same pass: the catalogue (records, search index, codes) made for the pulled records, beside
// decoding the changed records alone, and the resident size once the pass's old catalogue is gone.

#include "bench_util.h"
#include "raw_sqlite.h"
#include "support/backoffice_process.h"

#include "app/catalogue.h"
#include "core/json_read.h"
#include "core/large_buffers.h"
#include "core/pos_repository.h"
#include "core/preferences.h"
#include "core/sqlite_preferences_store.h"
#include "core/wait_for.h"
#include "support/memory_stores.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace kavenori;
using namespace kavenori::bench;
using namespace kavenori::testing;

namespace {

const QString email = QStringLiteral("pull@example.dz");
const QString password = QStringLiteral("pull-bench-password");

} // namespace

int main(int argc, char* argv[]) {
    returnLargeBuffersToTheSystem(); // as the register does
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const int products = benchProductCount();
    BackOfficeProcess office(QStringLiteral(BACKOFFICE),
                             demoOfficeOptions(folder.path(), products, email, password));
    if (!office.waitUntilListening())
        qFatal("the back office did not start");

    auto prefs = std::make_shared<Preferences>(
        std::make_unique<SqlitePreferencesStore>(folder.filePath(QStringLiteral("till.sqlite"))));
    auto repo = std::make_shared<PosRepository>(
        office.baseUrl(), LocalStores{prefs, std::make_shared<testing::MemorySecureStore>()});
    const QJsonObject identity = waitForTask(repo->login(email, password));
    const QString store = *json::firstStoreUuid(identity);
    const QString branch = json::uuidText(waitForTask(repo->branches(store)).first());
    // The records the register holds: after each pass, the pulled ones (the earlier
    // ones are let go, as the register lets them go).
    ProductRecords catalogue = waitForTask(repo->bootstrap(store, branch)).products;
    prefs->waitForWrites();
    RawSqliteWriter raw(folder.filePath(QStringLiteral("raw.sqlite")));
    qsizetype catalogueBytes = 0;

    const qsizetype changes =
        std::min<qsizetype>(qEnvironmentVariableIsSet("KAVENORI_BENCH_CHANGED")
                                ? qEnvironmentVariableIntValue("KAVENORI_BENCH_CHANGED")
                                : 1000,
                            catalogue.size());
    std::shared_ptr<const Catalogue> shown = catalogueFor(catalogue, nullptr).result();
    const double steady = statusMb("VmRSS");
    std::vector<double> pulls, raws, peaks, highs, rebuilds, decodes, afters;
    for (int round = 0; round < 3; ++round) {
        QStringList changed;
        for (qsizetype i = 0; i < changes; ++i)
            changed.append(catalogue.uuid((round * changes + i) * 7 % catalogue.size()));
        office.reprice(changed, 1000 + round);
        const double before = statusMb("VmRSS");
        resetPeakResident();
        pulls.push_back(medianMs(1, [&] {
            waitForTask(repo->pullChanges());
            prefs->waitForWrites();
        }));
        peaks.push_back(statusMb("VmHWM") - before);
        highs.push_back(statusMb("VmHWM"));
        const ProductRecords pulled = waitForTask(repo->cachedBootstrap()).products;
        QByteArray changedText;
        for (qsizetype i = 0; i < changes; ++i)
            changedText += pulled.text((round * changes + i) * 7 % pulled.size());
        catalogueBytes = pulled.textBytes();
        raws.push_back(medianMs(1, [&] { raw.write(changedText); }));
        rebuilds.push_back(medianMs(1, [&] { shown = catalogueFor(pulled, shown).result(); }));
        catalogue = pulled;
        decodes.push_back(medianMs(1, [&] {
            qsizetype fields = 0;
            for (qsizetype i = 0; i < changes; ++i)
                fields += pulled.at((round * changes + i) * 7 % pulled.size()).size();
            if (fields == 0)
                qFatal("nothing decoded");
        }));
        QThreadPool::globalInstance()->waitForDone(); // the old catalogue is freed there
        afters.push_back(statusMb("VmRSS"));
    }
    std::sort(pulls.begin(), pulls.end());
    std::sort(raws.begin(), raws.end());
    std::sort(peaks.begin(), peaks.end());
    std::sort(highs.begin(), highs.end());
    std::sort(rebuilds.begin(), rebuilds.end());
    std::sort(decodes.begin(), decodes.end());
    std::sort(afters.begin(), afters.end());
    std::printf("catalogue: %lld products, %.1f MB of JSON, back office as its own process\n",
                qint64(catalogue.size()), catalogueBytes / 1e6);
    const QByteArray pull =
        QStringLiteral("pullChanges changing %L1 products").arg(changes).toUtf8();
    report(pull.constData(), pulls[1], "durable write of the changed records' text", raws[1]);
    std::printf("%-48s %10.1f MB above the resident size before the pull\n",
                "pullChanges peak memory", peaks[1]);
    std::printf("%-48s %10.1f MB resident at the pull's peak\n", "", highs[1]);
    report("the screen's catalogue for the pulled records", rebuilds[1],
           "decoding the changed records alone", decodes[1]);
    std::printf("%-48s %10.1f MB resident after the pass (%.1f MB before the first)\n",
                "resident size", afters[1], steady);
    return 0;
}
