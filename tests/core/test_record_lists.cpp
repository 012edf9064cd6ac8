// The catalogue in the preferences file: kept in chunks of records, a change that
// says what it changed rewrites only their chunks, and a catalogue an earlier
// version kept as one value is read and then moved into chunks.

#include "earlier_store.h"

#include "core/preferences.h"
#include "core/sqlite_preferences_store.h"
#include "core/sqlite_record_lists.h"
#include "core/store_keys.h"
#include "core/wait_for.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace kavenori;

namespace {

// Records fill the chunks in order, so position p lies in chunk p / perChunk. The cases write
// their positions as multiples of this constant, so they keep hitting the intended chunk if its
// value changes.
constexpr qsizetype perChunk = SqliteRecordLists::recordsPerChunk;

// The uuid and title follow from the number alone, so a record built twice differs only where its
// price does.
QJsonObject product(qsizetype number, int price = 100) {
    return {{QStringLiteral("uuid"), QStringLiteral("p-%1").arg(number)},
            {QStringLiteral("titleFr"), QStringLiteral("Produit %1").arg(number)},
            {QStringLiteral("price"), price}};
}

// Product p-i sits at position i. changed() counts on this when it rebuilds a record from its
// position.
ProductRecords productsUpTo(qsizetype count) {
    ProductRecords::Builder builder;
    for (qsizetype i = 0; i < count; ++i)
        builder.append(product(i));
    return builder.take();
}

// The list with the records at these positions repriced (positions past the end,
// one after another, add products), saying so when `said`.
ProductRecords changed(const ProductRecords& list, const QList<qsizetype>& positions, bool said) {
    ProductRecords::Builder builder;
    // The furthest position sets the new length: a list of 200 with position 200 becomes 201 long.
    // Added positions must leave no gap, since a skipped one would be copied from past the end of
    // the old list.
    qsizetype size = list.size();
    for (const qsizetype position : positions)
        size = std::max(size, position + 1);
    for (qsizetype i = 0; i < size; ++i) {
        if (positions.contains(i))
            builder.append(product(i, 999));
        else
            builder.append(list, i);
    }
    // Names the list this one came from and the positions that differ. Without this step the
    // content is the same, but the store cannot tell what moved and writes every chunk.
    if (said)
        builder.madeFrom(list, positions);
    return builder.take();
}

// The chunks the store writes from now on, read through a trigger in the file.
class WrittenChunks {
public:
    // Build this only once a store has created record_chunks, as the triggers need that table, and
    // once per file, as the table written must not exist yet. Triggers belong to the file, so they
    // fire for the store's own connection too. Writes made earlier are not counted.
    explicit WrittenChunks(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &_db);
        exec("CREATE TABLE written (chunk INTEGER);"
             "CREATE TRIGGER chunk_added AFTER INSERT ON record_chunks"
             " BEGIN INSERT INTO written VALUES (new.chunk); END;"
             "CREATE TRIGGER chunk_changed AFTER UPDATE ON record_chunks"
             " BEGIN INSERT INTO written VALUES (new.chunk); END;");
    }
    ~WrittenChunks() { sqlite3_close(_db); }

    // Empties the log after reading it, so a later call tells only of later writes. A chunk
    // written several times counts once.
    QSet<qsizetype> take() {
        QSet<qsizetype> chunks;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(_db, "SELECT chunk FROM written", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            chunks.insert(sqlite3_column_int64(select, 0));
        sqlite3_finalize(select);
        exec("DELETE FROM written");
        return chunks;
    }

    // Whether the file still holds the key as one value, as earlier versions kept it.
    bool holdsWholeValue(const QString& key) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(_db, "SELECT 1 FROM preferences WHERE key = ?1", -1, &select, nullptr);
        const QByteArray keyUtf8 = key.toUtf8();
        // SQLITE_STATIC makes SQLite use the bytes in place, so keyUtf8 has to live until the
        // statement is finalized.
        sqlite3_bind_text(select, 1, keyUtf8.constData(), int(keyUtf8.size()), SQLITE_STATIC);
        const bool found = sqlite3_step(select) == SQLITE_ROW;
        sqlite3_finalize(select);
        return found;
    }

private:
    // A failure marks the running case as failed, but returns only from exec(): the caller goes
    // on.
    void exec(const char* sql) { QCOMPARE(sqlite3_exec(_db, sql, nullptr, nullptr, nullptr), 0); }
    sqlite3* _db = nullptr;
};

// Opens the file through a new store and new Preferences, so the answer comes from what was
// written and not from anything the writing object still remembers.
ProductRecords readFresh(const QString& path) {
    Preferences fresh(std::make_unique<SqlitePreferencesStore>(path));
    return waitForTask(fresh.readRecords(keys::catalogue));
}

} // namespace

class TestRecordLists : public QObject {
    Q_OBJECT

private slots:
    void aChangeRewritesOnlyTheChunksOfWhatItChanged_data() {
        QTest::addColumn<QList<qsizetype>>("positions");
        QTest::addColumn<bool>("said");
        QTest::addColumn<QSet<qsizetype>>("written");
        // The short chunk 3 holds 8 records, so `size` itself is the first free position and still
        // falls into chunk 3.
        const qsizetype size = 3 * perChunk + 8; // three whole chunks and one short
        QTest::newRow("one price") << QList<qsizetype>{perChunk + 6} << true << QSet<qsizetype>{1};
        // Positions 3 and 10 share chunk 0, and 2 * perChunk opens chunk 2. Chunk 1 lies between
        // them and must stay untouched.
        QTest::newRow("two in one chunk, one in another")
            << QList<qsizetype>{3, 10, 2 * perChunk} << true << QSet<qsizetype>{0, 2};
        QTest::newRow("a product added to the short chunk")
            << QList<qsizetype>{size} << true << QSet<qsizetype>{3};
        QList<qsizetype> added;
        // Adds perChunk + 1 products. The last lands at 4 * perChunk + 8, so the short chunk is
        // filled up and chunk 4 begun.
        for (qsizetype position = size; position <= size + perChunk; ++position)
            added.append(position);
        QTest::newRow("products added past it") << added << true << QSet<qsizetype>{3, 4};
        // Only position 5 differs, in chunk 0, yet all four chunks are expected.
        QTest::newRow("a change that does not say what it changed: all of it")
            << QList<qsizetype>{5} << false << QSet<qsizetype>{0, 1, 2, 3};
    }

    void aChangeRewritesOnlyTheChunksOfWhatItChanged() {
        QFETCH(QList<qsizetype>, positions);
        QFETCH(bool, said);
        QFETCH(QSet<qsizetype>, written);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
        // Must be as long as `size` in the data function, or the expected chunks no longer fit.
        const ProductRecords before = productsUpTo(3 * perChunk + 8);
        const ProductRecords after = changed(before, positions, said);
        {
            Preferences prefs(std::make_unique<SqlitePreferencesStore>(path));
            waitForTask(prefs.write(keys::catalogue, before));
            // Placed after the first write, which creates the chunks, and before the second, the
            // only one to be counted.
            WrittenChunks chunks(path);
            waitForTask(prefs.write(keys::catalogue, after));
            QCOMPARE(chunks.take(), written);
        }
        QCOMPARE(readFresh(path).toArray(), after.toArray());
        QCOMPARE(readFresh(path).jsonText(), after.jsonText());
    }

    void aChangeFromAListOfAnotherSizeIsWrittenWhole() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
        const ProductRecords before = productsUpTo(2 * perChunk);
        const ProductRecords after = changed(before, {1}, true);
        SqlitePreferencesStore store(path);
        // Goes to the store directly, so that the next write can carry a RecordsChanged that does
        // not fit the file.
        store.apply({{keys::catalogue.name, StoredValue::ofText(before.jsonText()),
                      RecordsWrite{before, std::nullopt}}});
        WrittenChunks chunks(path);
        // Said to change one record of a list of 5, where the file holds 128.
        store.apply({{keys::catalogue.name, StoredValue::ofText(after.jsonText()),
                      RecordsWrite{after, RecordsChanged{5, {1}}}}});
        // Position 1 alone would touch chunk 0 only. Chunk 1 in the set shows that the claim was
        // dropped and the list written whole.
        QCOMPARE(chunks.take(), (QSet<qsizetype>{0, 1}));
        QCOMPARE(store.read(keys::catalogue.name), StoredValue::ofText(after.jsonText()));
    }

    // An empty list is a stored value: it reads as "[]" and its key is listed. A write of nullopt
    // removes the key, which then reads as nullopt.
    void emptyAndRemovedListsAreTold() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
        SqlitePreferencesStore store(path);
        store.apply({{keys::catalogue.name, StoredValue::ofText("[]"),
                      RecordsWrite{ProductRecords(), std::nullopt}}});
        QCOMPARE(store.read(keys::catalogue.name), StoredValue::ofText("[]"));
        QCOMPARE(store.keys(), QStringList{keys::catalogue.name});
        store.apply({{keys::catalogue.name, std::nullopt}});
        QCOMPARE(store.read(keys::catalogue.name), std::nullopt);
        QVERIFY(store.keys().isEmpty());
    }

    void aCatalogueKeptWholeByAnEarlierVersionIsReadThenMovedIntoChunks() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.sqlite"));
        // One record more than a chunk holds, so the move has to produce two chunks.
        const ProductRecords before = productsUpTo(perChunk + 1);
        testing::writeEarlierStore(path, {{keys::catalogue.name, before.jsonText()}});
        const ProductRecords after = changed(before, {2}, true);
        {
            Preferences prefs(std::make_unique<SqlitePreferencesStore>(path));
            const ProductRecords read = waitForTask(prefs.readRecords(keys::catalogue));
            QCOMPARE(read.toArray(), before.toArray());
            // Says that only position 2 changed, though no chunk exists yet. Writing chunk 0 alone
            // would lose the last product, which the comparison at the end would show.
            waitForTask(prefs.write(keys::catalogue, changed(read, {2}, true)));
        }
        WrittenChunks file(path);
        QVERIFY(!file.holdsWholeValue(keys::catalogue.name));
        // The key is listed once, not once for the old value and again for the chunks.
        QCOMPARE(SqlitePreferencesStore(path).keys(), QStringList{keys::catalogue.name});
        QCOMPARE(readFresh(path).toArray(), after.toArray());
    }
};

QTEST_GUILESS_MAIN(TestRecordLists)
#include "test_record_lists.moc"
