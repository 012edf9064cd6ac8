/*
 * Keeps preferences and the outbox of queued operations in one SQLite database. The constructor
 * restricts the file's permissions, opens it and prepares the statements that the other methods
 * reuse. Booleans and texts are rows of one table, while lists of records go to _lists, which read
 * and keys consult as well. apply is the way in for writes: it puts preference and outbox changes
 * in a single transaction, so either all of them are kept or none.
 */
#include "sqlite_preferences_store.h"

#include "sqlite_statements.h"
#include "store_error.h"

#include <QFile>

#include <sqlite3.h>

namespace kavenori {

namespace {

// These words are stored in the kind column and must match the CHECK and the iif in the SQL below.
constexpr const char* kindText = "text";
constexpr const char* kindBoolean = "boolean";

// A value's bytes are read and written through an incremental blob handle, in
// place in the database's pages: a statement would hold the whole value in one
// more buffer of its own (the catalogue's 56 MB once more, twice when read).
class Blob {
public:
    // Opens the value of the row with this rowid. SQLite opens only text and blob values this way,
    // so a boolean, stored as an integer, gives no handle; read and write then report failure.
    Blob(sqlite3* db, sqlite3_int64 row, bool forWriting) {
        if (sqlite3_blob_open(db, "main", "preferences", "value", row, forWriting ? 1 : 0,
                              &_blob) != SQLITE_OK) {
            sqlite3_blob_close(_blob);
            _blob = nullptr;
        }
    }
    ~Blob() { sqlite3_blob_close(_blob); }
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    std::optional<QByteArray> read() const {
        if (!_blob)
            return std::nullopt;
        QByteArray bytes(sqlite3_blob_bytes(_blob), Qt::Uninitialized);
        if (sqlite3_blob_read(_blob, bytes.data(), int(bytes.size()), 0) != SQLITE_OK)
            return std::nullopt;
        return bytes;
    }
    // A blob handle cannot change a value's size, so the row must already hold exactly as many
    // bytes as are written; upsert makes that room first.
    bool write(const QByteArray& bytes) {
        return _blob && sqlite3_blob_bytes(_blob) == bytes.size() &&
               sqlite3_blob_write(_blob, bytes.constData(), int(bytes.size()), 0) == SQLITE_OK;
    }

private:
    sqlite3_blob* _blob = nullptr;
};

constexpr QFile::Permissions ownerReadWrite = QFile::ReadOwner | QFile::WriteOwner;

// The file holds the identity, the outbox and the recent sales: it is its owner's
// alone, and so are the journal files, which SQLite creates with the file's mode.
void keepToTheOwner(const QString& filePath) {
    // The empty suffix stands for the database file itself. Files left from an earlier run are
    // narrowed before SQLite opens them.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(filePath + suffix))
            QFile::setPermissions(filePath + suffix, ownerReadWrite);
    }
    // Created here rather than by SQLite, so that the file has the owner's mode from its first
    // moment. NewOnly leaves alone a file that appeared since the check.
    QFile file(filePath);
    if (!file.exists())
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerReadWrite); // empty: a new store
}

} // namespace

SqlitePreferencesStore::SqlitePreferencesStore(const QString& filePath) : _path(filePath) {
    keepToTheOwner(filePath);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    try {
        if (sqlite3_open_v2(filePath.toUtf8().constData(), &_db, flags, nullptr) != SQLITE_OK)
            file().fail(QStringLiteral("cannot open"));
        // Set before the first statement, so that the change of journal mode also waits up to five
        // seconds for another connection's lock.
        sqlite3_busy_timeout(_db, 5000);
        file().execute("PRAGMA journal_mode=WAL");
        // In WAL mode this syncs the log at each commit; a lower setting could lose the latest
        // commits in a power cut.
        file().execute("PRAGMA synchronous=FULL");
        // The value column has no declared type, so SQLite converts nothing: an integer stays an
        // integer and a blob a blob.
        file().execute("CREATE TABLE IF NOT EXISTS preferences ("
                       " key TEXT PRIMARY KEY NOT NULL,"
                       " kind TEXT NOT NULL CHECK (kind IN ('text', 'boolean')),"
                       " value NOT NULL)");
        // Gives the value itself for a boolean only. For a text it gives NULL and the rowid,
        // through which Blob reads the bytes.
        _select = file().prepare("SELECT kind, iif(kind = 'boolean', value, NULL), rowid"
                                 " FROM preferences WHERE key = ?1");
        _upsert = file().prepare("INSERT INTO preferences (key, kind, value) VALUES (?1, ?2, ?3)"
                                 " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind,"
                                 " value = excluded.value RETURNING rowid");
        _delete = file().prepare("DELETE FROM preferences WHERE key = ?1");
        _keys = file().prepare("SELECT key FROM preferences");
        // One row per queued operation; the row orders the outbox (oldest first).
        file().execute("CREATE TABLE IF NOT EXISTS outbox ("
                       " row INTEGER PRIMARY KEY NOT NULL,"
                       " operation BLOB NOT NULL)");
        _outboxRows = file().prepare("SELECT row, operation FROM outbox ORDER BY row");
        _outboxInsert = file().prepare("INSERT INTO outbox (row, operation) VALUES (?1, ?2)");
        _outboxDelete = file().prepare("DELETE FROM outbox WHERE row = ?1");
        _lists = std::make_unique<SqliteRecordLists>(file());
    } catch (...) {
        // The destructor does not run when a constructor throws, so what was opened so far is
        // released here.
        close();
        throw;
    }
}

SqlitePreferencesStore::~SqlitePreferencesStore() {
    close();
}

// SQLite ignores a null statement or connection, and the pointers are nulled at the end, so a
// repeated call does nothing. _lists goes first, while the connection is still open.
void SqlitePreferencesStore::close() {
    _lists.reset();
    sqlite3_finalize(_select);
    sqlite3_finalize(_upsert);
    sqlite3_finalize(_delete);
    sqlite3_finalize(_keys);
    sqlite3_finalize(_outboxRows);
    sqlite3_finalize(_outboxInsert);
    sqlite3_finalize(_outboxDelete);
    sqlite3_close_v2(_db);
    _select = _upsert = _delete = _keys = nullptr;
    _outboxRows = _outboxInsert = _outboxDelete = nullptr;
    _db = nullptr;
}

std::optional<StoredValue> SqlitePreferencesStore::read(const QString& key) {
    const QByteArray keyUtf8 = key.toUtf8();
    StatementReset reset(_select);
    // SQLITE_STATIC means SQLite keeps the pointer without copying, so keyUtf8 has to outlive the
    // step.
    sqlite3_bind_text(_select, 1, keyUtf8.constData(), int(keyUtf8.size()), SQLITE_STATIC);
    const int step = sqlite3_step(_select);
    if (step == SQLITE_DONE) {
        // A list of records is kept in chunks; an earlier version kept it here, whole.
        if (std::optional<QByteArray> list = _lists->read(key))
            return StoredValue::ofText(std::move(*list));
        return std::nullopt;
    }
    if (step != SQLITE_ROW)
        file().fail(QStringLiteral("cannot read %1").arg(key));
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(_select, 0));
    if (kind && qstrcmp(kind, kindBoolean) == 0)
        return StoredValue::ofBoolean(sqlite3_column_int(_select, 1) != 0);
    // The select still stands on its row here, which holds its read transaction open: the rowid
    // cannot come to mean another row before the blob is opened.
    const std::optional<QByteArray> text =
        Blob(_db, sqlite3_column_int64(_select, 2), false).read();
    if (!text)
        file().fail(QStringLiteral("cannot read %1").arg(key));
    return StoredValue::ofText(*text);
}

QStringList SqlitePreferencesStore::keys() {
    return file().texts(_keys, QStringLiteral("cannot list the keys")) + _lists->keys();
}

QList<OutboxRow> SqlitePreferencesStore::outboxRows() {
    StatementReset reset(_outboxRows);
    QList<OutboxRow> found;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(_outboxRows)) == SQLITE_ROW) {
        // The pointer is valid only until the next step, so the bytes are copied into the row's
        // own array.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(_outboxRows, 1));
        found.append({sqlite3_column_int64(_outboxRows, 0),
                      QByteArray(bytes, sqlite3_column_bytes(_outboxRows, 1))});
    }
    if (step != SQLITE_DONE)
        file().fail(QStringLiteral("cannot read the outbox"));
    return found;
}

void SqlitePreferencesStore::apply(const QList<PreferenceChange>& changes,
                                   const OutboxChange& outbox) {
    if (changes.isEmpty() && outbox.isEmpty())
        return;
    // Takes the write lock at once, so waiting for another writer happens here and not halfway
    // through the changes.
    file().execute("BEGIN IMMEDIATE");
    try {
        // Changes are applied in order: of two for the same key, the later one stands.
        for (const PreferenceChange& change : changes) {
            // A key holds either a value or a list of records: writing one removes the other.
            if (change.records) {
                removeValue(change.key);
                _lists->write(change.key, *change.records);
                continue;
            }
            _lists->remove(change.key);
            if (change.value)
                upsert(change.key, *change.value);
            else
                removeValue(change.key);
        }
        // Removals come before additions, so a row number removed and added in one call is
        // replaced; the other way round, the insert would break the primary key.
        for (const qint64 row : outbox.removed) {
            StatementReset reset(_outboxDelete);
            sqlite3_bind_int64(_outboxDelete, 1, row);
            file().step(_outboxDelete, QStringLiteral("cannot remove from the outbox"));
        }
        for (const OutboxRow& added : outbox.added) {
            StatementReset reset(_outboxInsert);
            sqlite3_bind_int64(_outboxInsert, 1, added.row);
            sqlite3_bind_blob64(_outboxInsert, 2, added.json.constData(),
                                sqlite3_uint64(added.json.size()), SQLITE_STATIC);
            file().step(_outboxInsert, QStringLiteral("cannot add to the outbox"));
        }
        file().execute("COMMIT");
    } catch (...) {
        // The result is ignored so that the first error is the one rethrown; SQLite may also have
        // rolled back by itself already.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqlitePreferencesStore::removeValue(const QString& key) {
    const QByteArray keyUtf8 = key.toUtf8();
    StatementReset reset(_delete);
    sqlite3_bind_text(_delete, 1, keyUtf8.constData(), int(keyUtf8.size()), SQLITE_STATIC);
    file().step(_delete, QStringLiteral("cannot write %1").arg(key));
}

// A text is written in two steps: five bytes of text first become a row with five zero bytes,
// whose rowid then opens the blob that receives the real ones. Called within apply's transaction,
// so the zeros are never committed alone.
void SqlitePreferencesStore::upsert(const QString& key, const StoredValue& value) {
    const QByteArray keyUtf8 = key.toUtf8();
    const bool text = value.kind == StoredValue::Kind::Text;
    sqlite3_int64 row = 0;
    {
        StatementReset reset(_upsert);
        sqlite3_bind_text(_upsert, 1, keyUtf8.constData(), int(keyUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_text(_upsert, 2, text ? kindText : kindBoolean, -1, SQLITE_STATIC);
        if (text) // room for the text, written in place below
            sqlite3_bind_zeroblob64(_upsert, 3, sqlite3_uint64(value.text.size()));
        else
            sqlite3_bind_int(_upsert, 3, value.boolean ? 1 : 0);
        // RETURNING makes success a row, for an insert and an update alike, not SQLITE_DONE.
        if (sqlite3_step(_upsert) != SQLITE_ROW)
            file().fail(QStringLiteral("cannot write %1").arg(key));
        row = sqlite3_column_int64(_upsert, 0);
    }
    // An empty text needs no second step: its zero-length blob is already the whole value.
    if (text && !value.text.isEmpty() && !Blob(_db, row, true).write(value.text))
        file().fail(QStringLiteral("cannot write %1").arg(key));
}

} // namespace kavenori
