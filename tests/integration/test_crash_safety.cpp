// Kills a register with SIGKILL at random moments while it appends sales and
// uploads them, many times over: the store always opens, nothing reported stored is
// lost or queued twice, and the back office records every sale exactly once.
// KAVENORI_CRASH_TRIALS sets the number of kills (200 by default).

#include "backoffice_fixture.h"
#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"

#include "core/pos_repository.h"
#include "core/preferences.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_keys.h"
#include "core/wait_for.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;
using kavenori::backoffice::testing::BackOfficeFixture;

namespace {

int trials() {
    const int wanted = qEnvironmentVariableIntValue("KAVENORI_CRASH_TRIALS");
    return wanted > 0 ? wanted : 200;
}

QSet<QString> storedUuids(const QByteArray& output) {
    QSet<QString> uuids;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("stored ") && line.size() == 7 + 36)
            uuids.insert(QString::fromLatin1(line.mid(7)));
    }
    return uuids;
}

// The outbox as a fresh process finds it; fails the test when the store does not open.
QJsonArray outboxIn(const QString& folder) {
    Preferences prefs(std::make_unique<SqlitePreferencesStore>(
        QDir(folder).filePath(QStringLiteral("preferences.sqlite"))));
    return waitForTask(prefs.readOutbox()).operations;
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void killedAtRandomMomentsLosesAndDoublesNothing() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        const QJsonObject login = office.login(office.email, office.password).data();
        const QString token = login.value(QStringLiteral("accessToken")).toString();
        const QString identity =
            QString::fromUtf8(QJsonDocument(login.value(QStringLiteral("user")).toObject())
                                  .toJson(QJsonDocument::Compact));
        QTemporaryDir folder;
        const QStringList arguments{folder.path(),
                                    office.server.baseUrl(),
                                    token,
                                    identity,
                                    office.branch,
                                    office.server.registerOf(office.branch),
                                    office.simpleProduct};

        QSet<QString> reported;
        QRandomGenerator random(QRandomGenerator::global()->generate());
        for (int trial = 0; trial < trials(); ++trial) {
            QProcess child;
            child.setProgram(QStringLiteral(SYNC_CRASH_CHILD));
            child.setArguments(arguments);
            QByteArray output;
            connect(&child, &QProcess::readyReadStandardOutput, this,
                    [&] { output += child.readAllStandardOutput(); });
            child.start();
            QVERIFY(child.waitForStarted());
            // Kill it at a random point of its work: after a random number of stored
            // sales, while it goes on appending, writing and uploading.
            const qsizetype sales = random.bounded(9);
            QTRY_VERIFY_WITH_TIMEOUT(
                output.count('\n') >= sales || child.state() != QProcess::Running, 20000);
            QSignalSpy finished(&child, &QProcess::finished);
            child.kill();
            QVERIFY(finished.wait(20000));
            output += child.readAllStandardOutput();
            reported.unite(storedUuids(output));

            const QJsonArray outbox = outboxIn(folder.path());
            QSet<QString> queued;
            for (const QJsonValue& operation : outbox) {
                const QString uuid = operation.toObject().value(QStringLiteral("uuid")).toString();
                QVERIFY2(!queued.contains(uuid),
                         qPrintable(QStringLiteral("queued twice: ") + uuid));
                queued.insert(uuid);
            }
            for (const QString& uuid : reported) {
                const int recorded = office.server.recordedOperationCount(uuid);
                QVERIFY2(recorded <= 1, qPrintable(QStringLiteral("recorded twice: ") + uuid));
                QVERIFY2(
                    queued.contains(uuid) || recorded == 1,
                    qPrintable(QStringLiteral("lost after trial %1: %2").arg(trial).arg(uuid)));
            }
        }
        QVERIFY(reported.size() >= trials() * 2);

        // A last upload delivers whatever is left, each sale exactly once.
        auto prefs = std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(
            QDir(folder.path()).filePath(QStringLiteral("preferences.sqlite"))));
        auto secure = std::make_shared<testing::MemorySecureStore>();
        secure->values.insert(keys::accessToken, token);
        auto repo =
            std::make_shared<PosRepository>(office.server.baseUrl(), LocalStores{prefs, secure});
        waitForTask(repo->sync());
        QCOMPARE(waitForTask(repo->pendingOperations()).size(), 0);
        for (const QString& uuid : reported)
            QCOMPARE(office.server.recordedOperationCount(uuid), 1);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
