#pragma once

#include "preferences_store.h"
#include "sqlite_statements.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavenori {

// Lists of records (the catalogue) in the preferences file, each kept as chunks of
// consecutive records: a write that says which records changed rewrites only their
// chunks, so a pass that changes one product of 100,000 writes one chunk, not the
// whole catalogue. Read back, a list is its JSON array's text, as it was when it
// was kept as one value. Runs inside the store's transactions; failures throw
// StoreError.
class SqliteRecordLists {
public:
    // Creates the tables when the file has none.
    explicit SqliteRecordLists(SqliteFile file);
    ~SqliteRecordLists();
    SqliteRecordLists(const SqliteRecordLists&) = delete;
    SqliteRecordLists& operator=(const SqliteRecordLists&) = delete;

    // The list's JSON array text; none when the key holds no list.
    std::optional<QByteArray> read(const QString& key);
    void write(const QString& key, const RecordsWrite& list);
    void remove(const QString& key);
    QStringList keys();

    // How many records a chunk holds in a list written whole.
    static constexpr qsizetype recordsPerChunk = 64;

private:
    struct Layout {
        qsizetype size = 0;
        qsizetype perChunk = recordsPerChunk;
    };
    std::optional<Layout> layout(const QString& key);
    void writeChunk(const QString& key, const ProductRecords& records, qsizetype chunk,
                    qsizetype perChunk);
    void setLayout(const QString& key, const Layout& layout);

    SqliteFile _file;
    sqlite3_stmt* _layout = nullptr;
    sqlite3_stmt* _setLayout = nullptr;
    sqlite3_stmt* _removeLayout = nullptr;
    sqlite3_stmt* _chunks = nullptr;
    sqlite3_stmt* _chunkBytes = nullptr;
    sqlite3_stmt* _writeChunk = nullptr;
    sqlite3_stmt* _removeChunks = nullptr;
    sqlite3_stmt* _keys = nullptr;
};

} // namespace kavenori
