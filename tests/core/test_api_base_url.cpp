/*
 * Checks how the register picks its API address: the two built-in addresses, the Windows path of
 * the marker file, and the choice made from a marker on disk. The path cases are plain text and
 * need no Windows; the last test uses real temporary folders and awaits the asynchronous lookup.
 */
#include "core/api_base_url.h"
#include "core/wait_for.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;

class TestApiBaseUrl : public QObject {
    Q_OBJECT

private slots:
    void buildSettingsAreHttpsApiV1() {
        for (const QString& url : {productionApiBaseUrl(), developmentApiBaseUrl()}) {
            QVERIFY2(url.startsWith(QStringLiteral("https://")), qPrintable(url));
            QVERIFY2(url.endsWith(QStringLiteral("/api/v1")), qPrintable(url));
        }
        QVERIFY(productionApiBaseUrl() != developmentApiBaseUrl());
    }

    void windowsMarkerPath_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("marker");
        QTest::newRow("program files") << QStringLiteral(R"(C:\Program Files\Kavenori\pos.exe)")
                                       << QStringLiteral(R"(C:\Program Files\Kavenori\.dev)");
        // Separators inside the folder stay as given; only the joining one is a backslash.
        QTest::newRow("forward slashes")
            << QStringLiteral("C:/apps/pos/pos.exe") << QStringLiteral(R"(C:/apps/pos\.dev)");
        QTest::newRow("mixed separators")
            << QStringLiteral(R"(D:\apps/pos\pos.exe)") << QStringLiteral(R"(D:\apps/pos\.dev)");
        // The folder of a file in the root is "C:\" with its backslash, and the join adds another,
        // hence two in the expected text.
        QTest::newRow("drive root keeps its backslash")
            << QStringLiteral(R"(C:\pos.exe)") << QStringLiteral(R"(C:\\.dev)");
        QTest::newRow("network share") << QStringLiteral(R"(\\server\share\pos\pos.exe)")
                                       << QStringLiteral(R"(\\server\share\pos\.dev)");
        // A name without a folder resolves to the current folder, written as a dot.
        QTest::newRow("bare file name") << QStringLiteral("pos.exe") << QStringLiteral(R"(.\.dev)");
    }

    void windowsMarkerPath() {
        QFETCH(QString, executable);
        QFETCH(QString, marker);
        QCOMPARE(windowsDevMarkerPath(executable), marker);
    }

    void markerBesideTheExecutableChoosesDevelopment_data() {
        QTest::addColumn<bool>("markerBesideExecutable");
        QTest::addColumn<bool>("markerInWorkingFolder");
        QTest::addColumn<bool>("development");
        QTest::newRow("no marker") << false << false << false;
        QTest::newRow("empty marker beside the executable") << true << false << true;
        QTest::newRow("marker only in the working folder") << false << true << false;
    }

    void markerBesideTheExecutableChoosesDevelopment() {
        QFETCH(bool, markerBesideExecutable);
        QFETCH(bool, markerInWorkingFolder);
        QFETCH(bool, development);

        QTemporaryDir install;
        QTemporaryDir working;
        const QString executable = QDir(install.path()).filePath(QStringLiteral("kavenori-pos"));
        // Opening for writing is enough to create the file. It stays empty, so its presence alone
        // must decide.
        if (markerBesideExecutable)
            QVERIFY(QFile(QDir(install.path()).filePath(QStringLiteral(".dev")))
                        .open(QIODevice::WriteOnly));
        if (markerInWorkingFolder)
            QVERIFY(QFile(QDir(working.path()).filePath(QStringLiteral(".dev")))
                        .open(QIODevice::WriteOnly));
        const QString previous = QDir::currentPath();
        // The working folder is moved away from the install folder, so a lookup relative to it
        // would show up in the third row.
        QDir::setCurrent(working.path());
        const QString url = waitForTask(apiBaseUrlForExecutable(executable));
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests in a folder about to be deleted.
        QDir::setCurrent(previous);
        QCOMPARE(url, development ? developmentApiBaseUrl() : productionApiBaseUrl());
    }
};

QTEST_GUILESS_MAIN(TestApiBaseUrl)
#include "test_api_base_url.moc"
