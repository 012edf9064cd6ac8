// The outbox at shop scale, against the reference back office running as a process
// of its own (KAVENORI_BENCH_PRODUCTS products, 100,000 unless set):
//  - enqueue with KAVENORI_BENCH_PENDING operations pending (10,000 unless set),
//    against one raw durable SQLite write of the same operation's bytes;
//  - a sync pass uploading 1,000, 5,000 and 10,000 pending sales, against posting
//    the same requests' bodies straight to the back office, with the longest stall
//    of a 2 ms timer on this (the UI) thread during the pass.
// Each pair of sides is taken in turns (A, B, A, B).

#include "bench_util.h"
#include "raw_sqlite.h"
#include "support/backoffice_process.h"
#include "support/run_until.h"
#include "support/stall_meter.h"

#include "core/json_read.h"
#include "core/pos_repository.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_keys.h"
#include "core/wait_for.h"
#include "support/memory_stores.h"
#include "support/operation_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

using namespace kavenori;
using namespace kavenori::bench;
using namespace kavenori::testing;

namespace {

// Main hands this pair to the back office's demo options and signIn logs in with it, so both sides
// must keep using the same two constants.
const QString email = QStringLiteral("outbox@example.dz");
const QString password = QStringLiteral("outbox-bench-password");

// A till as the benchmarks need it: preferences in a real SQLite file, the secure store in memory,
// and a repository over both. The stores stay reachable here so that a benchmark can fill the
// outbox or read the access token without going through the repository.
struct Register {
    std::shared_ptr<Preferences> prefs;
    std::shared_ptr<testing::MemorySecureStore> secure =
        std::make_shared<testing::MemorySecureStore>();
    // Declared last because members are initialised in this order, and the repository is built
    // from the two stores above.
    std::shared_ptr<PosRepository> repo;

    Register(const QString& file, const QString& baseUrl)
        : prefs(std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(file))),
          repo(std::make_shared<PosRepository>(baseUrl, LocalStores{prefs, secure})) {}

    // Appends all the operations in one preferences edit and waits for it, so that filling an
    // outbox with thousands of sales does not take thousands of separate enqueues.
    void queue(const QList<QJsonObject>& operations) {
        OutboxEdit edit;
        edit.appended = operations;
        waitForTask(prefs->write({}, edit));
    }
};

// Where the register sells: its store, branch, register and one simple product.
struct Shop {
    QString store, branch, register_, product;
};

// Each call needs the answer before it: login gives the store, the store gives its branches, and
// store and branch together give the bootstrap. The account must have a store and that store at
// least one branch, as both are taken unchecked.
Shop signIn(Register& till) {
    const QJsonObject identity = waitForTask(till.repo->login(email, password));
    Shop shop;
    shop.store = *json::firstStoreUuid(identity);
    shop.branch = json::uuidText(waitForTask(till.repo->branches(shop.store)).first());
    const CachedBootstrap stored = waitForTask(till.repo->bootstrap(shop.store, shop.branch));
    shop.register_ = json::uuidText(stored.register_);
    // Stops at the first simple product, so the records after it are not decoded. Without one, the
    // product stays empty.
    for (qsizetype i = 0; i < stored.products.size(); ++i) {
        if (stored.products.at(i).value(QStringLiteral("productType")) ==
            QStringLiteral("simple")) {
            shop.product = stored.products.uuid(i);
            break;
        }
    }
    return shop;
}

QList<QJsonObject> salesOf(const Shop& shop, int count) {
    QList<QJsonObject> sales;
    sales.reserve(count);
    for (int i = 0; i < count; ++i) {
        QJsonObject sale = testing::cashSale(shop.product, shop.branch, shop.register_);
        // The fixture is given only product, branch and register, so the store is added here.
        sale.insert(QStringLiteral("storeUuid"), shop.store);
        sales.append(sale);
    }
    return sales;
}

void enqueueAtScale(const QString& folder, const Shop& shop) {
    // Unset, non-numeric, zero and negative values all fall back to 10,000.
    const int pending = qEnvironmentVariableIntValue("KAVENORI_BENCH_PENDING") > 0
                            ? qEnvironmentVariableIntValue("KAVENORI_BENCH_PENDING")
                            : 10000;
    // This till has its own file and does not point at the benchmarked back office, so its queue
    // stays apart from the one the upload passes use.
    Register till(folder + QStringLiteral("/enqueue.sqlite"), QStringLiteral("http://127.0.0.1:9"));
    till.queue(salesOf(shop, pending));
    RawSqliteWriter raw(folder + QStringLiteral("/raw.sqlite"));
    QJsonObject sale;
    const Medians medians = interleavedMs(
        21, [&] { waitForTask(till.repo->enqueue(sale)); },
        [&] { raw.write(QJsonDocument(sale).toJson(QJsonDocument::Compact)); },
        [&] { sale = salesOf(shop, 1).first(); });
    // Kept in a variable because report gets a bare pointer into these bytes.
    const QByteArray name = QStringLiteral("enqueue with %1 pending").arg(pending).toUtf8();
    report(name.constData(), medians.work, "raw SQLite write of the operation", medians.baseline);
}

// Posts the bodies one after the other and waits for each answer.
void postAll(QNetworkAccessManager& network, const QUrl& url, const QString& token,
             const QList<QByteArray>& bodies) {
    for (const QByteArray& body : bodies) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply* reply = network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // An HTTP error status counts as an error too, so a refused batch ends the run instead of
        // being timed as a quick success.
        if (reply->error() != QNetworkReply::NoError)
            qFatal("raw POST failed: %s", qPrintable(reply->errorString()));
        reply->deleteLater();
    }
}

// The bodies the register sends for these sales: batches of its largest size.
QList<QByteArray> bodiesOf(const QList<QJsonObject>& sales) {
    QList<QByteArray> bodies;
    // The last batch may be short, as mid() clips at the end: with a batch size of 400, 1,000
    // sales would give 400, 400 and 200.
    for (qsizetype at = 0; at < sales.size(); at += PosRepository::uploadBatchOperations) {
        QJsonArray batch;
        for (const QJsonObject& sale : sales.mid(at, PosRepository::uploadBatchOperations))
            batch.append(sale);
        bodies.append(QJsonDocument(QJsonObject{{QStringLiteral("operations"), batch}})
                          .toJson(QJsonDocument::Compact));
    }
    return bodies;
}

double elapsedMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; an even
// count gives the upper middle value, so 10, 20, 30, 40 gives 30.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void passesAtScale(Register& till, const Shop& shop, const QString& baseUrl) {
    QNetworkAccessManager network;
    const QUrl url(baseUrl + QStringLiteral("/pos/operations?storeUuid=") + shop.store);
    StallMeter meter;
    meter.start();
    // The condition is never true, so the event loop runs for the full second with only the meter
    // at work.
    runUntil([] { return false; }, 1000);
    meter.stop();
    const double idle = meter.longest(); // the same timer on an idle thread
    for (const int pending : {1000, 5000, 10000}) {
        std::vector<double> passes, posts, stalls, overFrames;
        for (int round = 0; round < 4; ++round) {
            const auto register_ = [&] {
                // Queued before the meter and the clock start, so that filling the outbox counts
                // neither as upload time nor as a stall.
                till.queue(salesOf(shop, pending));
                meter.start();
                passes.push_back(elapsedMs([&] {
                    const int sent = waitForTask(till.repo->sync());
                    // Each pass must send exactly what was just queued. Operations left from an
                    // earlier round, or not taken in this one, would make the time per operation
                    // wrong.
                    if (sent != pending)
                        qFatal("the pass took %d of %d operations", sent, pending);
                }));
                meter.stop();
                stalls.push_back(meter.longest());
                overFrames.push_back(meter.overFrame());
            };
            const auto raw = [&] {
                const QList<QByteArray> bodies = bodiesOf(salesOf(shop, pending));
                // Read anew each round from the till's own store, so the posts carry the token the
                // register holds at that moment. Like the bodies, it is ready before the clock
                // starts.
                const QString token = *waitForTask(till.secure->read(keys::accessToken));
                posts.push_back(elapsedMs([&] { postAll(network, url, token, bodies); }));
            };
            // A, B, then B, A: neither side always finds the database the other just grew.
            if (round % 2 == 0) {
                register_();
                raw();
            } else {
                raw();
                register_();
            }
        }
        const QByteArray name =
            QStringLiteral("pass uploading %1 pending sales").arg(pending).toUtf8();
        report(name.constData(), median(passes), "raw POSTs of the same batches", median(posts));
        // Milliseconds for the whole pass become microseconds per sale: 500 ms for 1,000 sales is
        // 500 us.
        std::printf("%-48s %10.1f us per operation   longest UI stall %6.1f ms   stalls >16 ms "
                    "%3.0f   idle jitter %5.1f ms\n",
                    "", 1000.0 * median(passes) / pending, median(stalls), median(overFrames),
                    idle);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const int products = benchProductCount();
    std::printf("outbox figures, back office as its own process with %d products\n", products);
    // Declared after the folder and so destroyed before it: the office is gone by the time its
    // directory is removed.
    BackOfficeProcess office(QStringLiteral(BACKOFFICE),
                             demoOfficeOptions(folder.path(), products, email, password));
    if (!office.waitUntilListening())
        qFatal("the back office did not start");
    Register till(folder.filePath(QStringLiteral("register.sqlite")), office.baseUrl());
    const Shop shop = signIn(till);
    // Lets the writes left over from signing in finish first, so they do not compete with the
    // timed work.
    till.prefs->waitForWrites();
    enqueueAtScale(folder.path(), shop);
    passesAtScale(till, shop, office.baseUrl());
    return 0;
}
