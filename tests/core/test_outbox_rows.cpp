/*
 * Checks that an outbox stored as one JSON list under pos_outbox becomes separate rows in the same
 * order, and that rows and plain values are then changed together or not at all. The first tests
 * write the single-value layout to a temporary file, open Preferences on it so that reading or
 * queueing performs the move, and then look at the result through a later store or start on the
 * same file. The later tests begin from rows and drive the store, or the repository above it,
 * directly. Text that can't be read must end up under a set-aside key, not vanish.
 */
#include "earlier_store.h"
#include "support/memory_stores.h"

#include "core/operations.h"
#include "core/pos_repository.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_error.h"
#include "core/store_keys.h"
#include "core/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// The earlier layout with a cursor and the outbox as one value.
void writeSingleValueStore(const QString& path, const QByteArray& outboxText) {
    // The cursor is written beside the outbox so a test can tell that the move leaves other values
    // alone.
    writeEarlierStore(path, {{QStringLiteral("pos_cursor"), QByteArrayLiteral("12")},
                             {QStringLiteral("pos_outbox"), outboxText}});
}

// Only the uuid varies, so a list of uuids is enough to compare both the content and the order of
// an outbox.
QJsonObject operation(const QString& uuid) {
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("type"), QStringLiteral("sale")},
            {QStringLiteral("storeUuid"), QStringLiteral("s-1")}};
}

// A record that is no object, or has no uuid, gives an empty string instead of being skipped, so a
// stray element still shows up in a comparison.
QStringList uuidsOf(const QJsonArray& records) {
    QStringList uuids;
    for (const QJsonValue& record : records)
        uuids.append(record.toObject().value(QStringLiteral("uuid")).toString());
    return uuids;
}

QStringList backupsIn(PreferencesStore& store) {
    return setAsideKeysIn(store);
}

// Keeps the preferences alive beside the uuids, so a test can read more from the same start;
// dropping it ends that start's hold on them.
struct Opened {
    std::shared_ptr<Preferences> prefs;
    QStringList uuids;
};

// The register's next start on the file: the outbox as it reads it.
Opened openAndRead(const QString& path) {
    auto prefs = std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(path));
    const QJsonArray operations = waitForTask(prefs->readOutbox()).operations;
    return {prefs, uuidsOf(operations)};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Each test makes its own folder or stores, so none depends on another having run.
class TestOutboxRows : public QObject {
    Q_OBJECT

private slots:
    void aSingleValueOutboxMovesIntoRowsOnce_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("uuids");
        QTest::addColumn<QByteArrayList>("keptAside");

        // Not in the order of their uuids: the list's own order is what counts.
        QStringList shopUuids;
        // Padding to five digits (7 gives op-00007) makes text order equal to numeric order until
        // the swap below.
        for (int i = 0; i < 10000; ++i)
            shopUuids.append(QStringLiteral("op-%1").arg(i, 5, 10, QLatin1Char('0')));
        // op-09999 now comes first and op-00000 last, so an outbox read back sorted by uuid would
        // fail the comparison.
        std::swap(shopUuids[0], shopUuids[9999]);
        QJsonArray shop;
        for (const QString& uuid : shopUuids)
            shop.append(operation(uuid));

        QTest::newRow("empty") << QByteArray("[]") << QStringList() << QByteArrayList();
        QTest::newRow("10,000 operations")
            << QJsonDocument(shop).toJson(QJsonDocument::Compact) << shopUuids << QByteArrayList();
        // The text stops before its closing brace and bracket, so no operation is recovered and
        // the whole text is expected aside, byte for byte.
        QTest::newRow("not JSON") << QByteArray(R"([{"uuid":"op-1")") << QStringList()
                                  << QByteArrayList{R"([{"uuid":"op-1")"};
        // This parses, but a lone object is not taken as a list of one: it is kept aside whole.
        QTest::newRow("an object, not a list") << QByteArray(R"({"uuid":"op-1"})") << QStringList()
                                               << QByteArrayList{R"({"uuid":"op-1"})"};
        // Only the 7 is set aside, as its own text; a and b on either side of it are still queued.
        QTest::newRow("an element that is no operation")
            << QByteArray(R"([{"uuid":"a"},7,{"uuid":"b"}])")
            << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QByteArrayList{"7"};
    }

    void aSingleValueOutboxMovesIntoRowsOnce() {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, uuids);
        QFETCH(QByteArrayList, keptAside);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
        writeSingleValueStore(path, stored);

        // The first start makes the move and the second finds it done. Equal results show that
        // nothing is moved twice or lost in between.
        for (int start = 0; start < 2; ++start) {
            const Opened opened = openAndRead(path);
            QCOMPARE(opened.uuids, uuids);
            // The stored 12 is expected back as a string, not as a number.
            QCOMPARE(waitForTask(opened.prefs->read(keys::cursor)),
                     QJsonValue(QStringLiteral("12")));
        }
        SqlitePreferencesStore store(path);
        // The key itself must be gone; an empty list left under it would not compare equal to
        // nullopt.
        QCOMPARE(store.read(QStringLiteral("pos_outbox")), std::nullopt);
        QCOMPARE(store.outboxRows().size(), uuids.size());
        const QStringList backups = backupsIn(store);
        // Comparing the sizes first keeps keptAside.at(i) in range below, and shows that the
        // second start added no further backup.
        QCOMPARE(backups.size(), keptAside.size());
        for (qsizetype i = 0; i < backups.size(); ++i) {
            QVERIFY(backups.at(i).startsWith(QStringLiteral("pos_outbox_unreadable_")));
            QCOMPARE(store.read(backups.at(i))->text, keptAside.at(i));
        }
    }

    void aSaleAfterTheMoveGoesLast() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
        writeSingleValueStore(path, QJsonDocument(QJsonArray{operation(QStringLiteral("old-1")),
                                                             operation(QStringLiteral("old-2"))})
                                        .toJson(QJsonDocument::Compact));
        {
            // Only the secure store is used from here; the preferences come from the file written
            // above.
            TestStores secrets;
            auto prefs =
                std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(path));
            PosRepository repo(QStringLiteral("https://localhost:1/api/v1"),
                               LocalStores{prefs, secrets.secure});
            // Queued before anything read the outbox: the move still comes first.
            waitForTask(repo.enqueue(operation(QStringLiteral("new"))));
            waitForTask(repo.enqueue(operation(QStringLiteral("old-1")))); // queued already
        }
        // The block above has released its repository and preferences, so this is a new start on
        // the file. old-1 appears once, in its first place, although it was queued again.
        QCOMPARE(
            openAndRead(path).uuids,
            (QStringList{QStringLiteral("old-1"), QStringLiteral("old-2"), QStringLiteral("new")}));
    }

    void rowsAndValuesAreWrittenTogetherOrNotAtAll() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
        {
            SqlitePreferencesStore store(path);
            OutboxChange three;
            three.added = {
                {1, "{\"uuid\":\"a\"}"}, {2, "{\"uuid\":\"b\"}"}, {3, "{\"uuid\":\"c\"}"}};
            store.apply({}, three);
            OutboxChange second;
            second.removed = {2};
            // Leaves rows 1 and 3 and the cursor at "1", the state that the failing change below
            // must not disturb.
            store.apply({{QStringLiteral("pos_cursor"), StoredValue::ofText("1")}}, second);
            // Row 3 exists: the whole change fails, the value and the removal with it.
            OutboxChange clash;
            clash.removed = {1};
            clash.added = {{3, "{}"}};
            QVERIFY_THROWS_EXCEPTION(
                StoreError,
                store.apply({{QStringLiteral("pos_cursor"), StoredValue::ofText("2")}}, clash));
        }
        // Read through a new store, so the check covers what the file holds: row 1 is still there
        // and the cursor is not "2".
        SqlitePreferencesStore reopened(path);
        const QList<OutboxRow> rows{{1, "{\"uuid\":\"a\"}"}, {3, "{\"uuid\":\"c\"}"}};
        QCOMPARE(reopened.outboxRows(), rows);
        QCOMPARE(reopened.read(QStringLiteral("pos_cursor")), StoredValue::ofText("1"));
    }

    void anUnreadableRowIsSetAsideAndTheOthersKeepTheirOrder() {
        TestStores stores;
        OutboxChange rows;
        // The row numbers have gaps, and the middle row's JSON breaks off after the colon.
        rows.added = {{4, "{\"uuid\":\"a\"}"}, {5, "{\"uuid\":"}, {9, "{\"uuid\":\"b\"}"}};
        stores.preferencesBackend->apply({}, rows);
        // The second start must not set row 5 aside again, which is why one backup is expected
        // after both.
        for (int start = 0; start < 2; ++start) {
            const std::shared_ptr<Preferences> prefs = stores.reopenedPreferences();
            const OutboxSnapshot outbox = waitForTask(prefs->readOutbox());
            QCOMPARE(uuidsOf(outbox.operations),
                     (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
            // Rows keep their numbers when one between them leaves: a stays in 4 and b in 9.
            QCOMPARE(outbox.rows, (QList<qint64>{4, 9}));
        }
        const QStringList backups = backupsIn(*stores.preferencesBackend);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(stores.stored(backups.first()), StoredValue::ofText("{\"uuid\":"));
        // A new operation never takes the row of one set aside.
        waitForTask(
            stores.stores.preferences->write({}, OutboxEdit{{operation(QStringLiteral("c"))}, {}}));
        // The new operation gets 10, one above the highest row, and not the freed 5.
        QCOMPARE(waitForTask(stores.stores.preferences->readOutbox()).rows,
                 (QList<qint64>{4, 9, 10}));
    }

    void aCashSessionAndItsOperationAreOneTransaction() {
        TestStores stores;
        auto repo = std::make_shared<PosRepository>(QStringLiteral("https://localhost:1/api/v1"),
                                                    stores.stores);
        // Counted after the repository is built, so the difference below belongs to opening the
        // session alone.
        const qsizetype before = stores.preferencesBackend->applyCount();
        const QString session =
            waitForTask(openCashSession(repo, std::nullopt, std::nullopt, 5000));
        // One apply must carry both the session's key and its queued operation; two would leave a
        // moment with one stored and not the other.
        QCOMPARE(stores.preferencesBackend->applyCount(), before + 1);
        QCOMPARE(stores.stored(QStringLiteral("pos_open_session")),
                 StoredValue::ofText(session.toUtf8()));
        QCOMPARE(stores.storedOutbox().size(), 1);

        // A failed write keeps neither: the session stays open, nothing is queued.
        stores.preferencesBackend->failNextApplies(1);
        QVERIFY_THROWS_EXCEPTION(StoreError, waitForTask(closeCashSession(
                                                 repo, std::nullopt, std::nullopt, session, 4900)));
        QCOMPARE(stores.stored(QStringLiteral("pos_open_session")),
                 StoredValue::ofText(session.toUtf8()));
        // Checked in the repository as well as in the store, since an operation left in memory by
        // the failed write would show only here.
        QCOMPARE(waitForTask(repo->pendingOperations()).size(), 1);
        QCOMPARE(stores.storedOutbox().size(), 1);
        // Only one apply was told to fail, so the same call now goes through.
        waitForTask(closeCashSession(repo, std::nullopt, std::nullopt, session, 4900));
        QCOMPARE(stores.stored(QStringLiteral("pos_open_session")), std::nullopt);
        QCOMPARE(uuidsOf(stores.storedOutbox()), uuidsOf(waitForTask(repo->pendingOperations())));
        // One operation from opening and one from closing; a leftover of the failed attempt would
        // make three.
        QCOMPARE(stores.storedOutbox().size(), 2);
    }
};

// Supplies a main that needs no display. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOutboxRows)
#include "test_outbox_rows.moc"
