// The register's stores on this computer: a data folder and a preferences file
// for their owner alone, and clear reasons when the folder cannot be used.

#include "core/desktop_stores.h"
#include "core/keychain_secure_store.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_error.h"
#include "core/store_keys.h"
#include "core/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;

namespace {

// On Unix this is mode 0644: the group and others may read the file but not write it. The test
// below adds the three execute bits for the folder, which makes it 0755.
constexpr QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther | QFile::ReadUser | QFile::WriteUser;

// The permissions anyone but the owner has.
QFile::Permissions othersOf(const QString& path) {
    // Qt reports the current user's rights as separate User flags beside the Owner ones, so both
    // sets are masked out. A file at 0644 leaves ReadGroup and ReadOther, and one at 0600 leaves
    // nothing.
    return QFile::permissions(path) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// The failure of the first use of the preferences, as the register would meet it.
QString failureOf(const DesktopStores& desktop) {
    // Opening does not throw for a folder that cannot be used; the StoreError comes out of the
    // first read. An exception of another type passes through and fails the calling test.
    try {
        waitForTask(desktop.stores.preferences->read(keys::identity));
    } catch (const StoreError& error) {
        return error.message();
    }
    // An empty string stands for a read that succeeded, whatever value it found.
    return {};
}

} // namespace

class TestDesktopStores : public QObject {
    Q_OBJECT

private slots:
    void theDataIsTheOwnersAlone_data() {
        QTest::addColumn<bool>("defaultFolder");
        QTest::addColumn<bool>("existedOpen");
        QTest::newRow("a new folder of its own") << false << false;
        QTest::newRow("the default folder, new") << true << false;
        QTest::newRow("the default folder, left open by an earlier version") << true << true;
    }

    void theDataIsTheOwnersAlone() {
        QFETCH(bool, defaultFolder);
        QFETCH(bool, existedOpen);
        QTemporaryDir home;
        // The default folder is looked up under this variable, so it must be set before the stores
        // are opened; otherwise the test would work on the real data folder of whoever runs it.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        const QString folder = defaultFolder ? home.filePath(QStringLiteral("kavenori-pos"))
                                             : home.filePath(QStringLiteral("a/b/register"));
        // The file and the folder are left readable by others beforehand, so the row passes only
        // if opening tightens what already exists and not just what it creates. The empty file is
        // no obstacle, as SQLite takes a zero-length file for a new database.
        if (existedOpen) {
            QVERIFY(QDir().mkpath(folder));
            QFile old(QDir(folder).filePath(QStringLiteral("preferences.sqlite")));
            QVERIFY(old.open(QIODevice::WriteOnly, everyone));
            old.close();
            // The mode is set explicitly because the one mkpath gives depends on the umask of the
            // process.
            QVERIFY(QFile::setPermissions(folder, everyone | QFile::ExeOwner | QFile::ExeGroup |
                                                      QFile::ExeOther));
        }
        {
            // An empty path selects the default folder. The inner scope keeps the stores open
            // during the checks below and closes them before the temporary home goes away.
            DesktopStores desktop = openDesktopStores(defaultFolder ? QString() : folder);
            QCOMPARE(desktop.dataFolder, folder);
            waitForTask(desktop.stores.preferences->write(keys::cursor, QStringLiteral("7")));
            desktop.stores.preferences->waitForWrites();
            const QDir data(folder);
            QCOMPARE(othersOf(folder), QFile::Permissions());
            // The wildcard also takes in the files SQLite may keep beside the database, such as a
            // journal or a write-ahead log, since these can hold the same data. They are checked
            // while the store is open because closing may remove them.
            for (const QString& name : data.entryList({QStringLiteral("preferences.sqlite*")}))
                QCOMPARE(othersOf(data.filePath(name)), QFile::Permissions());
        }
        qunsetenv("XDG_DATA_HOME");
    }

    void unreadableCopiesAreFoundAtOpening() {
        QTemporaryDir folder;
        {
            // Plants an outbox whose JSON is cut short and cannot be parsed. The scope closes this
            // store before the folder is opened again.
            SqlitePreferencesStore store(folder.filePath(QStringLiteral("preferences.sqlite")));
            store.apply({{QStringLiteral("pos_outbox"), StoredValue::ofText("[{")}});
        }
        {
            // Opening only lists copies that were set aside earlier, so the list is still empty
            // here. Reading the outbox is what meets the broken text, renames it and carries on
            // with no operations.
            const DesktopStores first = openDesktopStores(folder.path());
            QVERIFY(first.unreadableCopies.isEmpty());
            QCOMPARE(waitForTask(first.stores.preferences->readOutbox()).operations,
                     QJsonArray()); // moved aside now
            // The copy has to be on disk before this scope closes the stores, or the next opening
            // would have nothing to list.
            first.stores.preferences->waitForWrites();
        }
        const DesktopStores next = openDesktopStores(folder.path());
        QCOMPARE(next.unreadableCopies.size(), 1);
        QVERIFY(next.unreadableCopies.first().startsWith(QStringLiteral("pos_outbox_unreadable_")));
    }

    void aFolderInUseNamesTheProcessHoldingIt() {
        QTemporaryDir folder;
        const DesktopStores first = openDesktopStores(folder.path());
        const DesktopStores second = openDesktopStores(folder.path());
        // Both sets of stores belong to this process, so the holder named in the second one's
        // failure must be this process's own id. The first must go on working despite the second
        // opening.
        QCOMPARE(failureOf(first), QString());
        const QString failure = failureOf(second);
        QVERIFY2(failure.contains(QStringLiteral("in use by")) &&
                     failure.contains(QString::number(QCoreApplication::applicationPid())),
                 qPrintable(failure));
    }

    // The register's window is made over stores that have not touched the disk; the
    // first use opens the default folder, holds it and keeps what is written.
    void theRegistersStoresOpenTheFolderAtFirstUse() {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        const QString folder = QDir(home.path()).filePath(QStringLiteral("kavenori-pos"));
        {
            const LocalStores stores = openDesktopStoresOnFirstUse();
            QVERIFY(!QFileInfo::exists(folder));
            // This write is the first use: it creates the folder and the database, and from here
            // on the folder is held until the scope ends.
            waitForTask(stores.preferences->write(keys::cursor, QStringLiteral("7")));
            QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("preferences.sqlite"))));
            QVERIFY(failureOf(openDesktopStores()).contains(QStringLiteral("in use by")));

            // A second lazy set is made without complaint and fails only when it is read, with the
            // same reason as the direct opening above.
            const LocalStores second = openDesktopStoresOnFirstUse();
            try {
                waitForTask(second.preferences->read(keys::cursor));
                QFAIL("a folder in use cannot be read by another register");
            } catch (const StoreError& error) {
                QVERIFY2(error.message().contains(QStringLiteral("in use by")),
                         qPrintable(error.message()));
            }
            stores.preferences->waitForWrites();
        }
        // The earlier stores are gone and have released the folder, so a new set can open it and
        // find the value they wrote.
        const LocalStores next = openDesktopStoresOnFirstUse();
        QCOMPARE(waitForTask(next.preferences->read(keys::cursor)),
                 QJsonValue(QStringLiteral("7")));
        qunsetenv("XDG_DATA_HOME");
    }

    void withoutASecretServiceTheSecureStoreSaysWhatIsMissing() {
        // Points the session bus at a socket that does not exist, so the outcome does not depend
        // on whether the computer running the test has a keyring service.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavenori-test-bus");
        KeychainSecureStore store(QStringLiteral("kavenori-pos-test"));
        try {
            waitForTask(store.read(keys::accessToken));
            QFAIL("the read should fail");
        } catch (const SecureStoreUnavailable& failure) {
            QVERIFY2(failure.message().contains(QStringLiteral("Secret Service")),
                     qPrintable(failure.message()));
        }
    }

    void aFolderThatCannotBeWrittenSaysSo() {
        // /sys refuses new files, even to root: a folder the register cannot write.
        if (!QFileInfo(QStringLiteral("/sys/kernel")).isDir())
            QSKIP("no /sys on this system");
        const QString failure = failureOf(openDesktopStores(QStringLiteral("/sys/kernel")));
        QVERIFY2(failure.contains(QStringLiteral("cannot be written")), qPrintable(failure));
        // Failing to create files in the folder must not be mistaken for another register holding
        // it, which would send the user looking for a process that does not exist.
        QVERIFY2(!failure.contains(QStringLiteral("in use")), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestDesktopStores)
#include "test_desktop_stores.moc"
