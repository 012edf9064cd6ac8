// Sync-engine figures against the in-process reference back office:
//  - enqueue with 10,000 operations pending, against one raw SQLite write of the
//    same outbox bytes;
//  - sync of 1,000 pending sales, against one raw POST of the same body;
//  - pullChanges that changes 1,000 of 100,000 products (time and peak memory),
//    against a raw parse and write of the same catalogue bytes.

#include "bench_util.h"
#include "raw_sqlite.h"

#include "backoffice/back_office_server.h"
#include "core/pos_repository.h"
#include "core/preferences.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_keys.h"
#include "core/wait_for.h"
#include "support/memory_stores.h"
#include "support/operation_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

using namespace kavenori;
using namespace kavenori::bench;

namespace {

struct Office {
    backoffice::BackOfficeServer server;
    QString email = QStringLiteral("bench@example.dz");
    QString password = QStringLiteral("bench-password");
    QString store, branch, product;

    explicit Office(const QString& folder, int products) {
        QDir().mkpath(folder);
        auto options =
            backoffice::ServerOptions::inProcess(folder + QStringLiteral("/office.sqlite"));
        options.maxBodyBytes = 64 * 1024 * 1024;
        QString error;
        if (!server.start(options, &error))
            qFatal("back office: %s", qPrintable(error));
        const QString user = server.createUser(email, password, QStringLiteral("Bench"));
        store = server.createStore(QStringLiteral("Boutique"));
        server.addMembership(user, store, QStringLiteral("settings"));
        branch = server.createBranch(store, QStringLiteral("Alger"), QStringLiteral("ALG"));
        server.seedProducts(store, products);
        product = server.createProduct(store, {{QStringLiteral("titleFr"), QStringLiteral("Café")},
                                               {QStringLiteral("sku"), QStringLiteral("CAF")},
                                               {QStringLiteral("price"), 100}});
    }
};

struct Register {
    std::shared_ptr<Preferences> prefs;
    std::shared_ptr<testing::MemorySecureStore> secure =
        std::make_shared<testing::MemorySecureStore>();
    std::shared_ptr<PosRepository> repo;

    Register(const QString& folder, const QString& baseUrl) {
        QDir().mkpath(folder);
        prefs = std::make_shared<Preferences>(
            std::make_unique<SqlitePreferencesStore>(folder + QStringLiteral("/register.sqlite")));
        repo = std::make_shared<PosRepository>(baseUrl, LocalStores{prefs, secure});
    }
};

// A size line of /proc/self/status (VmRSS, VmHWM...), in MB; 0 where there is none.
double statusMb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void enqueueWithTenThousandPending(const QString& folder) {
    Register till(folder, QStringLiteral("http://127.0.0.1:9/api/v1"));
    QJsonArray outbox;
    for (int i = 0; i < 10000; ++i)
        outbox.append(
            testing::cashSale(QStringLiteral("p"), QStringLiteral("b"), QStringLiteral("r")));
    waitForTask(till.prefs->write(keys::outbox, outbox));
    const double enqueue = medianMs(15, [&] {
        waitForTask(till.repo->enqueue(
            testing::cashSale(QStringLiteral("p"), QStringLiteral("b"), QStringLiteral("r"))));
    });
    const QByteArray bytes =
        QJsonDocument(waitForTask(till.repo->pendingOperations())).toJson(QJsonDocument::Compact);
    const double raw = rawSqliteWriteMs(folder + QStringLiteral("/raw-outbox.sqlite"), bytes, 15);
    std::printf("outbox: %lld operations, %.1f MB\n", qint64(10000), bytes.size() / 1e6);
    report("enqueue with 10,000 pending (per call)", enqueue, "raw SQLite write of the outbox",
           raw);
}

// Posts a body with a bearer token and waits for the answer.
void postRaw(QNetworkAccessManager& network, const QUrl& url, const QString& token,
             const QByteArray& body) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (reply->error() != QNetworkReply::NoError)
        qFatal("raw POST failed: %s", qPrintable(reply->errorString()));
    reply->deleteLater();
}

QJsonArray salesFor(const Office& office, const QString& register_, int count) {
    QJsonArray sales;
    for (int i = 0; i < count; ++i)
        sales.append(testing::cashSale(office.product, office.branch, register_));
    return sales;
}

void syncOfAThousandSales(const QString& folder) {
    Office office(folder, 0);
    Register till(folder + QStringLiteral("/sync"), office.server.baseUrl());
    waitForTask(till.repo->login(office.email, office.password));
    const QJsonObject payload = waitForTask(till.repo->bootstrap(office.store, office.branch));
    const QString register_ = payload.value(QStringLiteral("register"))
                                  .toObject()
                                  .value(QStringLiteral("uuid"))
                                  .toString();
    const QUrl url(office.server.baseUrl() + QStringLiteral("/pos/operations?storeUuid=") +
                   office.store);
    QNetworkAccessManager network;
    // Rounds alternate so that neither side finds a database the other warmed.
    std::vector<double> syncs, posts;
    for (int round = 0; round < 5; ++round) {
        waitForTask(till.prefs->write(keys::outbox, salesFor(office, register_, 1000)));
        syncs.push_back(medianMs(1, [&] {
            const int removed = waitForTask(till.repo->sync());
            if (removed != 1000)
                qFatal("only %d sales accepted: %s", removed,
                       QJsonDocument(waitForTask(till.repo->syncAlerts()))
                           .toJson()
                           .left(400)
                           .constData());
        }));
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("operations"),
                                                           salesFor(office, register_, 1000)}})
                                    .toJson(QJsonDocument::Compact);
        const QString token = *waitForTask(till.secure->read(keys::accessToken));
        posts.push_back(medianMs(1, [&] { postRaw(network, url, token, body); }));
    }
    std::sort(syncs.begin(), syncs.end());
    std::sort(posts.begin(), posts.end());
    report("sync of 1,000 pending sales", syncs[2], "one raw POST of the same body", posts[2]);
    std::printf("%-48s %10.0f operations per second\n", "sync throughput",
                1000.0 / (syncs[2] / 1000.0));
}

void pullOfAThousandChanges(const QString& folder) {
    constexpr int products = 100000;
    Office office(folder + QStringLiteral("/pull"), products);
    Register till(folder + QStringLiteral("/pull-register"), office.server.baseUrl());
    waitForTask(till.repo->login(office.email, office.password));
    const QJsonArray catalogue = waitForTask(till.repo->bootstrap(office.store, office.branch))
                                     .value(QStringLiteral("products"))
                                     .toArray();
    till.prefs->waitForWrites();
    const QByteArray bytes = QJsonDocument(catalogue).toJson(QJsonDocument::Compact);

    std::vector<double> pulls, raws, peaks;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1000; ++i) {
            const QString uuid = catalogue.at((round * 1000 + i) * 7 % products)
                                     .toObject()
                                     .value(QStringLiteral("uuid"))
                                     .toString();
            office.server.updateProductPrice(uuid, 1000 + round * 10 + i);
        }
        const double before = statusMb("VmRSS");
        resetPeakResident();
        pulls.push_back(medianMs(1, [&] { waitForTask(till.repo->pullChanges()); }));
        peaks.push_back(statusMb("VmHWM") - before);
        raws.push_back(medianMs(1, [&] {
            const QJsonDocument parsed = QJsonDocument::fromJson(bytes);
            const QByteArray written = parsed.toJson(QJsonDocument::Compact);
            rawSqliteWriteMs(folder + QStringLiteral("/raw-catalogue.sqlite"), written, 1);
        }));
    }
    std::sort(pulls.begin(), pulls.end());
    std::sort(raws.begin(), raws.end());
    std::sort(peaks.begin(), peaks.end());
    std::printf("catalogue: %d products, %.1f MB of JSON\n", products, bytes.size() / 1e6);
    report("pullChanges changing 1,000 of 100,000", pulls[1], "raw parse + write of the catalogue",
           raws[1]);
    std::printf("%-48s %10.1f MB above the resident size before the pull\n",
                "pullChanges peak memory", peaks[1]);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    enqueueWithTenThousandPending(folder.path());
    syncOfAThousandSales(folder.path());
    pullOfAThousandChanges(folder.path());
    return 0;
}
