#pragma once

// The baseline of the store's figures: one durable write of some bytes straight
// into SQLite, with the settings the preferences store uses.

#include "bench_util.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace kavenori::bench {

// Median time of `runs` durable inserts of the bytes, in milliseconds.
inline double rawSqliteWriteMs(const QString& path, const QByteArray& bytes, int runs) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS raw (key TEXT PRIMARY KEY, value)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO raw (key, value) VALUES ('k', ?1)", -1, &insert,
                       nullptr);
    const double ms = medianMs(runs, [&] {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text64(insert, 1, bytes.constData(), sqlite3_uint64(bytes.size()),
                            SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ms;
}

} // namespace kavenori::bench
