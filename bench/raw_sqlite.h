#pragma once

// The baseline of the store's figures: one durable write of some bytes straight
// into SQLite, with the settings the preferences store uses.

#include "bench_util.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace kavenori::bench {

// A table of one value, written durably: WAL, synchronous=FULL, one transaction
// per write.
class RawSqliteWriter {
public:
    explicit RawSqliteWriter(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &_db);
        sqlite3_exec(_db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                     "CREATE TABLE IF NOT EXISTS raw (key TEXT PRIMARY KEY, value)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(_db, "INSERT OR REPLACE INTO raw (key, value) VALUES ('k', ?1)", -1,
                           &_insert, nullptr);
    }
    ~RawSqliteWriter() {
        sqlite3_finalize(_insert);
        sqlite3_close(_db);
    }
    RawSqliteWriter(const RawSqliteWriter&) = delete;
    RawSqliteWriter& operator=(const RawSqliteWriter&) = delete;

    void write(const QByteArray& bytes) {
        sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text64(_insert, 1, bytes.constData(), sqlite3_uint64(bytes.size()),
                            SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_step(_insert);
        sqlite3_reset(_insert);
        sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* _db = nullptr;
    sqlite3_stmt* _insert = nullptr;
};

// Median time of `runs` durable writes of the bytes, in milliseconds.
inline double rawSqliteWriteMs(const QString& path, const QByteArray& bytes, int runs) {
    RawSqliteWriter writer(path);
    return medianMs(runs, [&] { writer.write(bytes); });
}

} // namespace kavenori::bench
