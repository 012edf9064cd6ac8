/*
 * Checks the preference layer at two levels: the SQLite store by itself, and Preferences on top of
 * either that store or an in-memory backend. The in-memory tests plant raw values in the backend,
 * work through Preferences, then look into the backend directly, which tells what Preferences
 * answers apart from what is durable. Tasks are driven to their end by waitForTask; a test that
 * keeps a task instead can act between the request for a write and its completion. The main
 * promises tested are that no change is lost, that a failed change leaves no trace, and that a
 * value that cannot be decoded is copied aside before anything replaces it.
 */
#include "support/memory_stores.h"

#include "core/preferences.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_error.h"
#include "core/store_keys.h"
#include "core/wait_for.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

QJsonValue readNow(Preferences& prefs, const PreferenceKey& key) {
    return waitForTask(prefs.read(key));
}

// A StoreError raised by the write comes out of this call, and the failure tests below rely on
// that.
void writeNow(Preferences& prefs, const PreferenceKey& key, const QJsonValue& value) {
    waitForTask(prefs.write(key, value));
}

// Appends one element as a caller of read and write would: read, change, write, with no
// wait between the read and the write.
QCoro::Task<> appendTo(Preferences& prefs, PreferenceKey key, QJsonValue element) {
    // A QCoro task runs at once up to its first suspension, so calling appendTo already issues the
    // read. The key and the element are taken by value and live in the coroutine frame, while
    // prefs is a reference and must outlive the task. toArray() on anything but an array,
    // Undefined included, gives an empty list, so an absent key ends up holding one element.
    QJsonArray list = (co_await prefs.read(key)).toArray();
    list.append(element);
    // The whole list is written back, so an append that started from an outdated list would wipe
    // out the elements added since.
    co_await prefs.write(key, list);
}

// Searches the backend itself, so the result does not depend on what Preferences reports. A copy
// of pos_recent_sales is any stored key that starts with pos_recent_sales_unreadable_; the key
// itself does not match.
QList<QString> backupKeysOf(const TestStores& stores, const QString& key) {
    QList<QString> found;
    for (const QString& stored : stores.preferencesBackend->values().keys()) {
        if (stored.startsWith(key + QStringLiteral("_unreadable_")))
            found.append(stored);
    }
    return found;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. Tests that need storage make their own folder or
// TestStores, so nothing carries over from one to the next.
class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void sqliteStoreKeepsTextsAndBooleansAcrossReopening() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
        QByteArray large; // over many pages: written and read in place
        // The text runs 0,1,2,... up to at least 3,000,000 bytes. As the numbers keep growing, a
        // piece that is misplaced, repeated or missing shows up in the comparison.
        for (int i = 0; large.size() < 3'000'000; ++i)
            large += QByteArray::number(i) + ",";
        {
            // The store lives only in this block, so it is closed before the file is opened again
            // and the checks below see what reached the disk.
            SqlitePreferencesStore store(path);
            store.apply({{QStringLiteral("text"), StoredValue::ofText("é ق 1 000")},
                         {QStringLiteral("flag"), StoredValue::ofBoolean(true)},
                         {QStringLiteral("gone"), StoredValue::ofText("x")},
                         {QStringLiteral("empty"), StoredValue::ofText("")},
                         {QStringLiteral("large"), StoredValue::ofText(large)},
                         {QStringLiteral("shrunk"), StoredValue::ofText(large)},
                         {QStringLiteral("now a flag"), StoredValue::ofText("x")}});
            // The second batch works on rows that exist: nullopt removes a key, "shrunk" goes from
            // about 3 MB to five bytes and must leave no old tail, and "now a flag" must change
            // its type along with its content.
            store.apply({{QStringLiteral("gone"), std::nullopt},
                         {QStringLiteral("shrunk"), StoredValue::ofText("short")},
                         {QStringLiteral("now a flag"), StoredValue::ofBoolean(false)}});
        }
        SqlitePreferencesStore reopened(path);
        QStringList keys = reopened.keys();
        // Sorted because the test asks nothing about the order in which the store lists its keys.
        keys.sort();
        QCOMPARE(keys, (QStringList{QStringLiteral("empty"), QStringLiteral("flag"),
                                    QStringLiteral("large"), QStringLiteral("now a flag"),
                                    QStringLiteral("shrunk"), QStringLiteral("text")}));
        QCOMPARE(reopened.read(QStringLiteral("text")), StoredValue::ofText("é ق 1 000"));
        QCOMPARE(reopened.read(QStringLiteral("flag")), StoredValue::ofBoolean(true));
        // An empty text is a value in its own right and must not be confused with an absent key,
        // which reads as nullopt.
        QCOMPARE(reopened.read(QStringLiteral("empty")), StoredValue::ofText(""));
        QCOMPARE(reopened.read(QStringLiteral("large")), StoredValue::ofText(large));
        QCOMPARE(reopened.read(QStringLiteral("shrunk")), StoredValue::ofText("short"));
        QCOMPARE(reopened.read(QStringLiteral("now a flag")), StoredValue::ofBoolean(false));
        QCOMPARE(reopened.read(QStringLiteral("gone")), std::nullopt);
        // A key that was removed and one that was never written read alike.
        QCOMPARE(reopened.read(QStringLiteral("never")), std::nullopt);
    }

    void sqliteStoreInAFolderThatCannotHoldItFailsClearly() {
        // The error has to come from the constructor, before any read or write. Folders cannot be
        // created under /proc on Linux, even by a privileged user, so the outcome does not hinge
        // on who runs the test.
        QVERIFY_THROWS_EXCEPTION(
            StoreError, SqlitePreferencesStore(QStringLiteral("/proc/none/preferences.sqlite")));
    }

    void preferencesRoundTripEveryForm() {
        QTemporaryDir folder;
        Preferences prefs(std::make_unique<SqlitePreferencesStore>(
            folder.filePath(QStringLiteral("preferences.sqlite"))));
        const QJsonArray sales{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("a")}}};
        writeNow(prefs, keys::recentSales, sales);
        // Null is a stored value: it must come back as Null and not as Undefined, the answer for a
        // value that is not there.
        writeNow(prefs, keys::branch, QJsonValue(QJsonValue::Null));
        writeNow(prefs, keys::activated, true);
        writeNow(prefs, keys::cursor, QStringLiteral("42"));
        // prefs stays alive while a second store opens the same file, so its writes have to be
        // finished by then.
        prefs.waitForWrites();

        Preferences fresh(std::make_unique<SqlitePreferencesStore>(
            folder.filePath(QStringLiteral("preferences.sqlite"))));
        QCOMPARE(readNow(fresh, keys::recentSales), QJsonValue(sales));
        QCOMPARE(readNow(fresh, keys::branch), QJsonValue(QJsonValue::Null));
        QCOMPARE(readNow(fresh, keys::activated), QJsonValue(true));
        QCOMPARE(readNow(fresh, keys::cursor), QJsonValue(QStringLiteral("42")));
        // The catalogue was not written here; a records key without a value reads as an empty
        // list, not as an error.
        QVERIFY(waitForTask(fresh.readRecords(keys::catalogue)).isEmpty());
    }

    void theCatalogueIsKeptAsTheTextOfItsRecords() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
        const QJsonArray products{
            QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p-1")},
                        {QStringLiteral("titleAr"), QStringLiteral("قهوة")}},
            QJsonObject{{QStringLiteral("uuid"), 2}, {QStringLiteral("price"), 150}}};
        const ProductRecords records = ProductRecords::fromArray(products);
        {
            Preferences prefs(std::make_unique<SqlitePreferencesStore>(path));
            waitForTask(prefs.write(keys::catalogue, records));
            // Asked of the instance that has just written; the stored text and a fresh instance
            // are checked after this block.
            QCOMPARE(waitForTask(prefs.readRecords(keys::catalogue)), records);
        }
        // Stored as the JSON array it always was, so earlier stores read the same.
        QCOMPARE(SqlitePreferencesStore(path).read(QStringLiteral("pos_catalogue")),
                 StoredValue::ofText(records.jsonText()));
        Preferences fresh(std::make_unique<SqlitePreferencesStore>(path));
        const ProductRecords read = waitForTask(fresh.readRecords(keys::catalogue));
        QCOMPARE(read.toArray(), products);
        // The second product has the number 2 as its uuid. uuid() gives it as the text "2", while
        // toArray() above still returns the number.
        QCOMPARE(read.uuid(1), QStringLiteral("2"));
    }

    void aReadSeesAWriteBeforeItIsDurable() {
        TestStores stores;
        Preferences& prefs = *stores.stores.preferences;
        // Kept without waiting, since the read below must already see "7" at this point. Only
        // after the task has been waited for is the backend checked.
        auto pending = prefs.write(keys::cursor, QStringLiteral("7"));
        QCOMPARE(readNow(prefs, keys::cursor), QJsonValue(QStringLiteral("7")));
        waitForTask(std::move(pending));
        QCOMPARE(stores.stored(QStringLiteral("pos_cursor")), StoredValue::ofText("7"));
    }

    void interleavedReadChangeWritesLoseNothing() {
        TestStores stores;
        stores.seedJson(QStringLiteral("pos_recent_sales"), QJsonArray{1});
        Preferences& prefs = *stores.stores.preferences;
        // Both start before the first read has come back from the store.
        auto first = appendTo(prefs, keys::recentSales, 2);
        // If this second append worked from the seeded [1], it would store [1,3] and lose the 2.
        // The expected [1,2,3] requires its read to take account of the first append, and the
        // order of the calls sets the order of the elements.
        auto second = appendTo(prefs, keys::recentSales, 3);
        waitForTask(std::move(first));
        waitForTask(std::move(second));
        QCOMPARE(stores.storedJson(QStringLiteral("pos_recent_sales")),
                 QJsonValue(QJsonArray{1, 2, 3}));
    }

    void severalKeysAreWrittenInOneTransaction() {
        TestStores stores;
        Preferences& prefs = *stores.stores.preferences;
        // Counted first, so that only the batch below is measured: two keys, one more apply. A
        // count two higher would mean that the keys could be stored one without the other.
        const qsizetype before = stores.preferencesBackend->applyCount();
        const QJsonArray products{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p")}}};
        QList<Preferences::Change> changes;
        changes.append({keys::catalogue, ProductRecords::fromArray(products)});
        changes.append({keys::cursor, QStringLiteral("9")});
        waitForTask(prefs.write(changes));
        QCOMPARE(stores.preferencesBackend->applyCount(), before + 1);
        QCOMPARE(stores.storedJson(QStringLiteral("pos_catalogue")), QJsonValue(products));
        QCOMPARE(stores.stored(QStringLiteral("pos_cursor")), StoredValue::ofText("9"));
    }

    void writingTheSameValueAgainTouchesNothing() {
        TestStores stores;
        Preferences& prefs = *stores.stores.preferences;
        writeNow(prefs, keys::recentSales, QJsonArray{1, 2});
        const QJsonArray products{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p")}}};
        waitForTask(prefs.write(keys::catalogue, ProductRecords::fromArray(products)));
        // Taken after the first writes, so just the repeated ones are measured. The second
        // ProductRecords is built anew from the array, so it has to be recognised by its content.
        const qsizetype before = stores.preferencesBackend->applyCount();
        writeNow(prefs, keys::recentSales, QJsonArray{1, 2});
        waitForTask(prefs.write(keys::catalogue, ProductRecords::fromArray(products)));
        QCOMPARE(stores.preferencesBackend->applyCount(), before);
    }

    // Every row stores something the form of its key cannot take: broken JSON, JSON of the wrong
    // kind, or the wrong stored type. Where rawIsBoolean is true, raw is ignored and a stored true
    // is used.
    void undecodableValuesAreKeptAsideAndReadAsAbsent_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("rawIsBoolean");
        QTest::newRow("recent sales not JSON")
            << QStringLiteral("pos_recent_sales") << QByteArray("[{\"uuid\":") << false;
        QTest::newRow("recent sales an object")
            << QStringLiteral("pos_recent_sales") << QByteArray("{\"a\":1}") << false;
        QTest::newRow("identity a list")
            << QStringLiteral("pos_identity") << QByteArray("[1]") << false;
        QTest::newRow("branch a number")
            << QStringLiteral("pos_branch") << QByteArray("12") << false;
        QTest::newRow("activation stored as text")
            << QStringLiteral("pos_activated") << QByteArray("yes") << false;
        QTest::newRow("catalogue stored as boolean")
            << QStringLiteral("pos_catalogue") << QByteArray() << true;
        // The first record is complete, yet the list must read as empty: a catalogue that breaks
        // off is set aside whole, not rescued in part.
        QTest::newRow("catalogue cut short")
            << QStringLiteral("pos_catalogue") << QByteArray("[{\"uuid\":\"a\"},{\"uu") << false;
    }

    void undecodableValuesAreKeptAsideAndReadAsAbsent() {
        QFETCH(QString, key);
        QFETCH(QByteArray, raw);
        QFETCH(bool, rawIsBoolean);
        const QList<PreferenceKey> all{keys::recentSales, keys::identity, keys::branch,
                                       keys::activated, keys::catalogue};
        // The result is dereferenced unchecked, so a key used in a new row must also be added to
        // the list above.
        const PreferenceKey preferenceKey = *std::find_if(
            all.begin(), all.end(), [&](const PreferenceKey& k) { return k.name == key; });

        TestStores stores;
        const StoredValue broken =
            rawIsBoolean ? StoredValue::ofBoolean(true) : StoredValue::ofText(raw);
        // Goes straight to the backend, past the encoding done by Preferences, and before the key
        // is first read.
        stores.preferencesBackend->apply({{key, broken}});
        Preferences& prefs = *stores.stores.preferences;

        // Absence looks different by form: an empty list for records, Undefined for the others.
        if (preferenceKey.form == StoredForm::Records)
            QVERIFY(waitForTask(prefs.readRecords(preferenceKey)).isEmpty());
        else
            QCOMPARE(readNow(prefs, preferenceKey), QJsonValue(QJsonValue::Undefined));
        const QList<QString> backups = backupKeysOf(stores, key);
        QCOMPARE(backups.size(), 1);
        // The copy keeps the stored type as well as the content, so a boolean stays a boolean.
        // Reading alone was enough to make it.
        QCOMPARE(stores.stored(backups.first()), broken);

        // Carrying on with the default and writing the key keeps the copy.
        const Preferences::Value fresh =
            preferenceKey.form == StoredForm::Boolean     ? Preferences::Value(QJsonValue(true))
            : preferenceKey.form == StoredForm::JsonArray ? Preferences::Value(QJsonArray{})
            : preferenceKey.form == StoredForm::Records   ? Preferences::Value(ProductRecords())
                                                          : Preferences::Value(QJsonObject{});
        // The value suits the form of the key: true for a boolean, an empty list for an array or
        // records, an empty object otherwise. This write must neither add a second copy nor touch
        // the first.
        waitForTask(prefs.write(preferenceKey, fresh));
        QCOMPARE(backupKeysOf(stores, key).size(), 1);
        QCOMPARE(stores.stored(backups.first()), broken);
    }

    void overwritingAnUnreadUndecodableValueKeepsItAside() {
        TestStores stores;
        stores.seedText(QStringLiteral("pos_recent_sales"), "not json");
        // No read comes first, so the write itself has to notice that the old text cannot be
        // decoded and copy it before replacing it.
        writeNow(*stores.stores.preferences, keys::recentSales, QJsonArray{});
        const QList<QString> backups = backupKeysOf(stores, QStringLiteral("pos_recent_sales"));
        QCOMPARE(backups.size(), 1);
        QCOMPARE(stores.stored(backups.first()), StoredValue::ofText("not json"));
        QCOMPARE(stores.storedJson(QStringLiteral("pos_recent_sales")), QJsonValue(QJsonArray{}));
    }

    void anUnreadableValueIsSetAsideOnceAndListed() {
        TestStores stores;
        stores.seedText(QStringLiteral("pos_recent_sales"), "[{\"uuid\":\"op-1\"");
        for (int start = 0; start < 3; ++start) {
            const std::shared_ptr<Preferences> prefs = stores.reopenedPreferences();
            QCOMPARE(readNow(*prefs, keys::recentSales), QJsonValue(QJsonValue::Undefined));
            // Lets any write set off by the read finish, so that the next round starts from a
            // settled backend.
            prefs->waitForWrites();
        }
        const QList<QString> backups = backupKeysOf(stores, QStringLiteral("pos_recent_sales"));
        QCOMPARE(backups.size(), 1); // one copy, however many starts read the key
        QCOMPARE(stores.stored(backups.first()), StoredValue::ofText("[{\"uuid\":\"op-1\""));

        // A new upload rewrites the recent sales; the copy stays, and is listed.
        Preferences& prefs = *stores.stores.preferences;
        writeNow(prefs, keys::recentSales, QJsonArray{QJsonObject{{QStringLiteral("uuid"), 2}}});
        // The listing must agree with the copies found in the backend, and the name alone must
        // tell a copy from an ordinary key.
        QCOMPARE(waitForTask(prefs.setAsideKeys()), QStringList(backups));
        QVERIFY(isSetAsideKey(backups.first()));
        QVERIFY(!isSetAsideKey(QStringLiteral("pos_recent_sales")));
    }

    void aFailedWriteIsReportedAndForgotten() {
        TestStores stores;
        Preferences& prefs = *stores.stores.preferences;
        writeNow(prefs, keys::recentSales, QJsonArray{1});

        // Only the next apply fails, so the later write of [1,3] can succeed. The [1] written
        // above gives the read after the failure a durable value to fall back on.
        stores.preferencesBackend->failNextApplies(1);
        QVERIFY_THROWS_EXCEPTION(StoreError, writeNow(prefs, keys::recentSales, QJsonArray{1, 2}));

        // Memory dropped the change that never reached the store.
        QCOMPARE(readNow(prefs, keys::recentSales), QJsonValue(QJsonArray{1}));
        writeNow(prefs, keys::recentSales, QJsonArray{1, 3});
        QCOMPARE(stores.storedJson(QStringLiteral("pos_recent_sales")),
                 QJsonValue(QJsonArray{1, 3}));
    }

    void writesQueuedBehindAFailedOneFailToo() {
        TestStores stores;
        Preferences& prefs = *stores.stores.preferences;
        writeNow(prefs, keys::recentSales, QJsonArray{1});
        stores.preferencesBackend->failNextApplies(1);
        // Started but not waited for, so that the append below is issued before the outcome of
        // this write has been collected.
        auto failing = prefs.write(keys::recentSales, QJsonArray{1, 2});
        // Queued while the failed change may still be pending: it either fails too or,
        // when the failure was already known, starts again from what is durable. It
        // never lands with the failed change inside it.
        auto following = appendTo(prefs, keys::recentSales, 3);
        QVERIFY_THROWS_EXCEPTION(StoreError, waitForTask(std::move(failing)));
        // Both outcomes are accepted, so the test notes which one occurred: [1,3] if the append
        // started from the durable list, [1] if it failed as well. A stored [1,2,3] would contain
        // the refused change and fails the comparison either way.
        bool landed = true;
        try {
            waitForTask(std::move(following));
        } catch (const StoreError&) {
            landed = false;
        }
        QCOMPARE(stores.storedJson(QStringLiteral("pos_recent_sales")),
                 QJsonValue(landed ? QJsonArray{1, 3} : QJsonArray{1}));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
