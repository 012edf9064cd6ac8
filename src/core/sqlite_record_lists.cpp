/*
 * Stores each list as one layout row (its size and records per chunk) plus numbered chunk rows of
 * comma-joined JSON texts. The layout row decides whether a list exists, so an empty list has one
 * and no chunks. A write looks up that row first, then either rewrites the touched chunks or
 * replaces the list whole; a read joins the chunks between brackets. The prepared statements are
 * shared by all calls and reset after each use. No transaction is begun here, so the caller must
 * hold one for the several steps of a write to land together.
 */
#include "sqlite_record_lists.h"

#include "large_buffers.h"

#include <algorithm>

namespace kavenori {

namespace {

// SQLITE_STATIC makes SQLite keep the pointer, not a copy: the key's bytes must outlive the
// statement's reset. Callers therefore declare the byte array before the StatementReset, which is
// destroyed first.
void bindKey(sqlite3_stmt* statement, const QByteArray& keyUtf8) {
    sqlite3_bind_text(statement, 1, keyUtf8.constData(), int(keyUtf8.size()), SQLITE_STATIC);
}

// The chunks a change touches, once each, in order.
QList<qsizetype> chunksOf(const QList<qsizetype>& positions, qsizetype perChunk) {
    // With 64 records a chunk, positions 70, 3 and 65 give chunks 1, 0 and 1, which become 0 and
    // 1. std::unique drops only neighbouring duplicates, hence the sort before it.
    QList<qsizetype> chunks;
    chunks.reserve(positions.size());
    for (const qsizetype position : positions)
        chunks.append(position / perChunk);
    std::sort(chunks.begin(), chunks.end());
    chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
    return chunks;
}

// Whether the change can be written over the stored list chunk by chunk: it was
// made from a list of the stored size, and names only positions the list has.
bool changesInPlace(const RecordsWrite& list, qsizetype storedSize) {
    // A list that shrank is refused, because chunks past its new end would stay behind. One that
    // grew may pass, but its positions must then include the added records: only the chunks they
    // name are written.
    if (!list.changed || list.changed->earlierSize != storedSize ||
        list.records.size() < storedSize)
        return false;
    return std::all_of(
        list.changed->positions.cbegin(), list.changed->positions.cend(),
        [&](qsizetype position) { return position >= 0 && position < list.records.size(); });
}

} // namespace

SqliteRecordLists::SqliteRecordLists(SqliteFile file) : _file(file) {
    // Both tables must exist before the statements below are prepared, since SQLite resolves table
    // names while preparing.
    _file.execute("CREATE TABLE IF NOT EXISTS record_lists ("
                  " key TEXT PRIMARY KEY NOT NULL,"
                  " size INTEGER NOT NULL,"
                  " per_chunk INTEGER NOT NULL CHECK (per_chunk > 0))");
    // A chunk's records are their JSON texts with a comma between each two.
    _file.execute("CREATE TABLE IF NOT EXISTS record_chunks ("
                  " key TEXT NOT NULL,"
                  " chunk INTEGER NOT NULL,"
                  " records BLOB NOT NULL,"
                  " PRIMARY KEY (key, chunk))");
    _layout = _file.prepare("SELECT size, per_chunk FROM record_lists WHERE key = ?1");
    _setLayout = _file.prepare("INSERT INTO record_lists (key, size, per_chunk) VALUES (?1, ?2, ?3)"
                               " ON CONFLICT (key) DO UPDATE SET size = excluded.size,"
                               " per_chunk = excluded.per_chunk");
    _removeLayout = _file.prepare("DELETE FROM record_lists WHERE key = ?1");
    _chunks = _file.prepare("SELECT records FROM record_chunks WHERE key = ?1 ORDER BY chunk");
    // total() gives 0.0 when there are no chunks, where sum() would give NULL.
    _chunkBytes =
        _file.prepare("SELECT total(length(records)), count(*) FROM record_chunks WHERE key = ?1");
    _writeChunk =
        _file.prepare("INSERT INTO record_chunks (key, chunk, records) VALUES (?1, ?2, ?3)"
                      " ON CONFLICT (key, chunk) DO UPDATE SET records = excluded.records");
    _removeChunks = _file.prepare("DELETE FROM record_chunks WHERE key = ?1");
    _keys = _file.prepare("SELECT key FROM record_lists");
}

// The connection must still be open here, as its statements have to be finalised before it closes.
SqliteRecordLists::~SqliteRecordLists() {
    for (sqlite3_stmt* statement : {_layout, _setLayout, _removeLayout, _chunks, _chunkBytes,
                                    _writeChunk, _removeChunks, _keys})
        sqlite3_finalize(statement);
}

std::optional<SqliteRecordLists::Layout> SqliteRecordLists::layout(const QString& key) {
    const QByteArray keyUtf8 = key.toUtf8();
    StatementReset reset(_layout);
    bindKey(_layout, keyUtf8);
    const int step = sqlite3_step(_layout);
    if (step == SQLITE_DONE)
        return std::nullopt;
    if (step != SQLITE_ROW)
        _file.fail(QStringLiteral("cannot read %1").arg(key));
    return Layout{sqlite3_column_int64(_layout, 0), sqlite3_column_int64(_layout, 1)};
}

// The layout is checked first to tell a missing list (none) from an empty one, which reads as
// "[]".
std::optional<QByteArray> SqliteRecordLists::read(const QString& key) {
    if (!layout(key))
        return std::nullopt;
    const QByteArray keyUtf8 = key.toUtf8();
    QByteArray text("[");
    {
        StatementReset reset(_chunkBytes);
        bindKey(_chunkBytes, keyUtf8);
        if (sqlite3_step(_chunkBytes) != SQLITE_ROW)
            _file.fail(QStringLiteral("cannot read %1").arg(key));
        // One buffer of the list's size: the catalogue's text is read once, not grown.
        text.reserve(qsizetype(sqlite3_column_double(_chunkBytes, 0)) +
                     sqlite3_column_int64(_chunkBytes, 1) + 2);
        // Comes after the reserve, so that it concerns the buffer the chunks are then appended to.
        // Three chunks of 100 bytes reserve 300 + 3 + 2 = 305 bytes for a text of 304: two commas
        // and two brackets.
        preferHugePages(text.data(), text.capacity());
    }
    StatementReset reset(_chunks);
    bindKey(_chunks, keyUtf8);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(_chunks)) == SQLITE_ROW) {
        // A size of 1 means only the opening bracket is there, so the first chunk gets no comma
        // before it.
        if (text.size() > 1)
            text.append(',');
        text.append(static_cast<const char*>(sqlite3_column_blob(_chunks, 0)),
                    sqlite3_column_bytes(_chunks, 0));
    }
    if (step != SQLITE_DONE)
        _file.fail(QStringLiteral("cannot read %1").arg(key));
    return text.append(']');
}

void SqliteRecordLists::write(const QString& key, const RecordsWrite& list) {
    const std::optional<Layout> stored = layout(key);
    // The stored chunk size is used here, not recordsPerChunk: a list written with another size
    // keeps it, otherwise the new chunks would not line up with the old ones.
    if (stored && changesInPlace(list, stored->size)) {
        for (const qsizetype chunk : chunksOf(list.changed->positions, stored->perChunk))
            writeChunk(key, list.records, chunk, stored->perChunk);
        if (list.records.size() != stored->size)
            setLayout(key, {list.records.size(), stored->perChunk});
        return;
    }
    // Old chunks go first, as read() joins every chunk under the key and would append leftovers of
    // a longer list.
    remove(key);
    // 130 records make chunks 0, 1 and 2, starting at 0, 64 and 128. An empty list writes no
    // chunk, only its layout.
    for (qsizetype chunk = 0; chunk * recordsPerChunk < list.records.size(); ++chunk)
        writeChunk(key, list.records, chunk, recordsPerChunk);
    setLayout(key, {list.records.size(), recordsPerChunk});
}

void SqliteRecordLists::writeChunk(const QString& key, const ProductRecords& records,
                                   qsizetype chunk, qsizetype perChunk) {
    const qsizetype first = chunk * perChunk;
    // The last chunk may be short: of 130 records, chunk 2 holds 128 and 129.
    const qsizetype end = std::min(first + perChunk, records.size());
    QByteArray text;
    for (qsizetype i = first; i < end; ++i) {
        if (i > first)
            text.append(',');
        text.append(records.text(i));
    }
    const QByteArray keyUtf8 = key.toUtf8();
    StatementReset reset(_writeChunk);
    bindKey(_writeChunk, keyUtf8);
    sqlite3_bind_int64(_writeChunk, 2, chunk);
    sqlite3_bind_blob64(_writeChunk, 3, text.constData(), sqlite3_uint64(text.size()),
                        SQLITE_STATIC);
    _file.step(_writeChunk, QStringLiteral("cannot write %1").arg(key));
}

void SqliteRecordLists::setLayout(const QString& key, const Layout& layout) {
    const QByteArray keyUtf8 = key.toUtf8();
    StatementReset reset(_setLayout);
    bindKey(_setLayout, keyUtf8);
    sqlite3_bind_int64(_setLayout, 2, layout.size);
    sqlite3_bind_int64(_setLayout, 3, layout.perChunk);
    _file.step(_setLayout, QStringLiteral("cannot write %1").arg(key));
}

void SqliteRecordLists::remove(const QString& key) {
    const QByteArray keyUtf8 = key.toUtf8();
    // Succeeds for a key that holds no list, since deleting no rows is still a finished statement.
    for (sqlite3_stmt* statement : {_removeChunks, _removeLayout}) {
        StatementReset reset(statement);
        bindKey(statement, keyUtf8);
        _file.step(statement, QStringLiteral("cannot write %1").arg(key));
    }
}

QStringList SqliteRecordLists::keys() {
    return _file.texts(_keys, QStringLiteral("cannot list the keys"));
}

} // namespace kavenori
