// Cuts the power under the register's store at chosen moments of a day's work,
// over and over: while an outbox an earlier version kept as one value moves into
// rows, while operations are queued, while an upload's verdicts are kept, and
// while the store opens and closes. The writes the disk had not made durable are
// lost (or, as a disk that writes its cache in any order, some of their sectors
// kept and some torn). After every cut the store opens, nothing the register
// reported stored is lost, nothing is queued or listed twice, and the next pass
// delivers everything left.
// KAVENORI_POWER_CUT_TRIALS sets the number of cuts (1,000 by default) and
// KAVENORI_POWER_CUT_SEED the random seed (a failure names the one it ran with).

#include "earlier_store.h"
#include "power_cut_disk.h"
#include "sync_fixture.h"

#include "core/identifiers.h"
#include "core/json_read.h"
#include "core/operations.h"
#include "core/sqlite_preferences_store.h"
#include "support/operation_fixtures.h"

#include <QDir>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

const QString branch = QStringLiteral("b-1");
const QString register_ = QStringLiteral("r-1");

int trials() {
    const int wanted = qEnvironmentVariableIntValue("KAVENORI_POWER_CUT_TRIALS");
    return wanted > 0 ? wanted : 1000;
}

quint32 seed() {
    bool given = false;
    const uint wanted = qEnvironmentVariable("KAVENORI_POWER_CUT_SEED").toUInt(&given);
    return given ? wanted : QRandomGenerator::global()->generate();
}

QStringList uuidsOf(const QJsonArray& records) {
    QStringList uuids;
    for (const QJsonValue& record : records)
        uuids.append(json::uuidText(record));
    return uuids;
}

// The first uuid listed twice, or none.
QString listedTwice(const QStringList& uuids) {
    QSet<QString> seen;
    for (const QString& uuid : uuids) {
        if (seen.contains(uuid))
            return uuid;
        seen.insert(uuid);
    }
    return {};
}

// A back office that takes each sale once (one sent again is a duplicate of the
// same sale, as the real one answers) and refuses every stock adjustment.
class BackOffice {
public:
    QString baseUrl() const { return _server.baseUrl(); }
    // The server's sale for an operation it took; empty for one it never took.
    QString saleOf(const QString& operationUuid) const { return _sales.value(operationUuid); }

private:
    std::optional<ScriptedAnswer> answer(const RecordedRequest& request) {
        QJsonArray list;
        for (const QJsonValue& value :
             request.json().value(QStringLiteral("operations")).toArray()) {
            const QJsonObject operation = value.toObject();
            const QString uuid = json::uuidText(operation);
            if (operation.value(QStringLiteral("type")).toString() != QStringLiteral("sale")) {
                QJsonObject refused = result(uuid, QStringLiteral("rejected"));
                refused.insert(QStringLiteral("message"), QStringLiteral("Produit inconnu."));
                list.append(refused);
                continue;
            }
            const bool known = _sales.contains(uuid);
            if (!known)
                _sales.insert(uuid, uuidV4());
            list.append(withSale(
                result(uuid, known ? QStringLiteral("duplicate") : QStringLiteral("accepted")),
                _sales.value(uuid), QStringLiteral("V-%1").arg(_sales.size()), 1));
        }
        return results(list);
    }

    QHash<QString, QString> _sales;
    ScriptedServer _server{[this](const RecordedRequest& request) {
        return answer(request);
    }};
};

// One start of the register: its store, its preferences and its repository.
struct Register {
    std::shared_ptr<Preferences> prefs;
    std::shared_ptr<PosRepository> repo;

    Register(const QString& path, const QString& baseUrl)
        : prefs(std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(path))) {
        auto secure = std::make_shared<MemorySecureStore>();
        secure->values.insert(keys::accessToken, QStringLiteral("token"));
        repo = std::make_shared<PosRepository>(baseUrl, LocalStores{prefs, secure});
    }
};

// What the register was told is stored, in the order it was queued.
struct Ledger {
    QStringList acknowledged;
    QSet<QString> refused; // those the back office refuses: they stay queued
};

// How the day went: the phase in which the power went (none: it never went), or
// what failed although the power was on.
struct Day {
    QString cutIn;
    QString unexpected;
};

// A register's day, step by step, until its end or until the power goes: it
// starts on an earlier version's file, reads its outbox (the move into rows),
// queues two sales and a stock adjustment, uploads, queues a sale, closes,
// starts again, queues and uploads, queues a last sale and closes.
Day workADay(PowerCutDisk& disk, const QString& path, const BackOffice& office, Ledger& ledger) {
    std::unique_ptr<Register> reg;
    const auto start = [&] {
        reg = std::make_unique<Register>(path, office.baseUrl());
    };
    const auto stop = [&] {
        reg.reset();
    };
    const auto readOutbox = [&] {
        waitForTask(reg->repo->pendingOperations());
    };
    const auto sell = [&] {
        const QJsonObject sale = waitForTask(reg->repo->saleOperation(
            branch, saleLines(QStringLiteral("p-1")), cashPayment(100), register_));
        waitForTask(reg->repo->enqueue(sale));
        ledger.acknowledged.append(json::uuidText(sale));
    };
    const auto adjust = [&] {
        const QJsonObject adjustment =
            operationEnvelope(QStringLiteral("stock_adjustment"), branch, register_,
                              {{QStringLiteral("productUuid"), QStringLiteral("p-1")},
                               {QStringLiteral("delta"), -1}});
        waitForTask(reg->repo->enqueue(adjustment));
        ledger.acknowledged.append(json::uuidText(adjustment));
        ledger.refused.insert(json::uuidText(adjustment));
    };
    const auto upload = [&] {
        waitForTask(reg->repo->sync());
    };

    const QList<std::pair<QString, std::function<void()>>> steps{
        {QStringLiteral("opening"), start}, {QStringLiteral("migration"), readOutbox},
        {QStringLiteral("enqueue"), sell},  {QStringLiteral("enqueue"), adjust},
        {QStringLiteral("enqueue"), sell},  {QStringLiteral("upload"), upload},
        {QStringLiteral("enqueue"), sell},  {QStringLiteral("closing"), stop},
        {QStringLiteral("opening"), start}, {QStringLiteral("enqueue"), sell},
        {QStringLiteral("upload"), upload}, {QStringLiteral("enqueue"), sell},
        {QStringLiteral("closing"), stop}};
    for (const auto& [phase, work] : steps) {
        QString failure;
        try {
            work();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (disk.isCut()) {
            reg.reset(); // the process is gone: what it held in memory with it
            return {phase, {}};
        }
        if (!failure.isEmpty())
            return {{}, phase + QStringLiteral(": ") + failure};
    }
    return {};
}

} // namespace

class TestPowerCut : public QObject {
    Q_OBJECT

    QTemporaryDir _folder;
    QString _earlierFile;
    QStringList _earlierOutbox;

    QString storePath() const { return _folder.filePath(QStringLiteral("preferences.sqlite")); }

    // A fresh copy of the earlier version's file, its outbox of three sales as one value.
    void putEarlierFile() {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(storePath() + suffix);
        QVERIFY(QFile::copy(_earlierFile, storePath()));
        QVERIFY(QFile::setPermissions(storePath(), QFile::ReadOwner | QFile::WriteOwner));
    }

private slots:
    void initTestCase() {
        QVERIFY(_folder.isValid());
        _earlierFile = _folder.filePath(QStringLiteral("earlier.sqlite"));
        QJsonArray outbox;
        for (int i = 0; i < 3; ++i)
            outbox.append(queued(uuidV4()));
        _earlierOutbox = uuidsOf(outbox);
        writeEarlierStore(
            _earlierFile,
            {{keys::identity.name, QJsonDocument(identityRecord()).toJson(QJsonDocument::Compact)},
             {keys::outbox.name, QJsonDocument(outbox).toJson(QJsonDocument::Compact)}});
    }

    void aPowerCutLosesAndDoublesNothing() {
        PowerCutDisk disk;
        const quint32 seedUsed = seed();
        QRandomGenerator random(seedUsed);
        QMap<QString, int> cutsIn;
        qint64 operationsInADay = 0;

        // The first day runs without a cut and counts the disk's operations; each
        // trial after it cuts the power at one of them.
        for (int trial = 0; trial <= trials(); ++trial) {
            putEarlierFile();
            disk.forgetFiles();
            const qint64 cutAt = trial == 0 ? 0 : 1 + random.bounded(operationsInADay);
            const auto loss = random.bounded(3) == 0 ? PowerCutDisk::Loss::Unsynced
                                                     : PowerCutDisk::Loss::SectorsAtRandom;
            disk.cutAt(cutAt);
            const QString context =
                QStringLiteral("seed %1, trial %2, cut at operation %3 of %4, %5: ")
                    .arg(seedUsed)
                    .arg(trial)
                    .arg(cutAt)
                    .arg(operationsInADay)
                    .arg(loss == PowerCutDisk::Loss::Unsynced
                             ? QStringLiteral("unsynced lost")
                             : QStringLiteral("sectors at random"));

            BackOffice office;
            Ledger ledger{_earlierOutbox, {}};
            const Day day = workADay(disk, storePath(), office, ledger);
            QVERIFY2(day.unexpected.isEmpty(), qPrintable(context + day.unexpected));
            if (trial == 0) {
                QVERIFY(day.cutIn.isEmpty());
                operationsInADay = disk.operations();
            }
            ++cutsIn[day.cutIn.isEmpty() ? QStringLiteral("none") : day.cutIn];
            disk.restart(loss, random);

            // The next start: the store opens, and its outbox is read (an outbox
            // still kept as one value moves into rows now).
            std::unique_ptr<Register> reg;
            try {
                reg = std::make_unique<Register>(storePath(), office.baseUrl());
            } catch (const std::exception& error) {
                QFAIL(qPrintable(context + QStringLiteral("the store does not open: ") +
                                 QString::fromUtf8(error.what())));
            }
            const QStringList outbox = uuidsOf(waitForTask(reg->repo->pendingOperations()));
            const QStringList recent = uuidsOf(waitForTask(reg->repo->recentSales()));
            const QStringList alerts = uuidsOf(waitForTask(reg->repo->syncAlerts()));
            QVERIFY2(waitForTask(reg->prefs->setAsideKeys()).isEmpty(),
                     qPrintable(context + QStringLiteral("a value could not be read")));
            for (const QStringList* list : {&outbox, &recent, &alerts})
                QVERIFY2(
                    listedTwice(*list).isEmpty(),
                    qPrintable(context + QStringLiteral("listed twice: ") + listedTwice(*list)));

            // Each operation the register reported stored is still queued, in
            // order, or was taken by the back office and kept as a recent sale, in
            // the same transaction that took it out of the outbox.
            QStringList stillQueued;
            for (const QString& uuid : ledger.acknowledged) {
                const bool queued = outbox.contains(uuid);
                const bool kept = recent.contains(office.saleOf(uuid));
                QVERIFY2(queued || kept, qPrintable(context + QStringLiteral("lost: ") + uuid));
                QVERIFY2(
                    !(queued && kept),
                    qPrintable(context + QStringLiteral("both queued and a recent sale: ") + uuid));
                QVERIFY2(queued || !ledger.refused.contains(uuid),
                         qPrintable(context + QStringLiteral("a refused operation left: ") + uuid));
                if (queued)
                    stillQueued.append(uuid);
            }
            QStringList queuedInOrder = outbox;
            queuedInOrder.removeIf(
                [&](const QString& uuid) { return !stillQueued.contains(uuid); });
            QVERIFY2(queuedInOrder == stillQueued,
                     qPrintable(context + QStringLiteral("the outbox's order changed")));

            // The register carries on: the next pass delivers everything left but
            // what the back office refuses, each sale kept once.
            waitForTask(reg->repo->sync());
            const QStringList left = uuidsOf(waitForTask(reg->repo->pendingOperations()));
            const QStringList recentAfter = uuidsOf(waitForTask(reg->repo->recentSales()));
            for (const QString& uuid : left)
                QVERIFY2(
                    office.saleOf(uuid).isEmpty(),
                    qPrintable(context + QStringLiteral("still queued after a pass: ") + uuid));
            for (const QString& uuid : ledger.acknowledged) {
                if (!ledger.refused.contains(uuid))
                    QVERIFY2(recentAfter.count(office.saleOf(uuid)) == 1,
                             qPrintable(context + QStringLiteral("not one recent sale: ") + uuid));
            }
        }

        QStringList summary;
        for (auto phase = cutsIn.cbegin(); phase != cutsIn.cend(); ++phase)
            summary.append(QStringLiteral("%1 %2").arg(phase.key()).arg(phase.value()));
        qInfo("%d power cuts over the %lld disk operations of a day (seed %u), by phase: %s",
              trials(), operationsInADay, seedUsed, qPrintable(summary.join(QStringLiteral(", "))));
        // Every phase the day goes through had the power cut in it.
        if (trials() >= 100) {
            for (const char* phase : {"opening", "migration", "enqueue", "upload", "closing"})
                QVERIFY2(cutsIn.value(QString::fromLatin1(phase)) > 0, phase);
        }
    }
};

QTEST_GUILESS_MAIN(TestPowerCut)
#include "test_power_cut.moc"
