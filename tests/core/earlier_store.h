#pragma once

// A preferences file as the register wrote it while the outbox was one value: one
// table of key, kind and value (no table of rows), the outbox a JSON array under
// its key.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <sqlite3.h>

#include <utility>

namespace kavenori::testing {

// Writes the file with the given text values, key and UTF-8 text.
inline void writeEarlierStore(const QString& path,
                              const QList<std::pair<QString, QByteArray>>& texts) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const char* schema = "PRAGMA journal_mode=WAL;"
                         "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL,"
                         " kind TEXT NOT NULL CHECK (kind IN ('text', 'boolean')),"
                         " value NOT NULL);";
    QCOMPARE(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO preferences VALUES (?1, 'text', ?2)", -1, &insert,
                                nullptr),
             SQLITE_OK);
    for (const auto& [key, text] : texts) {
        const QByteArray keyUtf8 = key.toUtf8();
        sqlite3_bind_text64(insert, 1, keyUtf8.constData(), sqlite3_uint64(keyUtf8.size()),
                            SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_text64(insert, 2, text.constData(), sqlite3_uint64(text.size()), SQLITE_STATIC,
                            SQLITE_UTF8);
        QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

} // namespace kavenori::testing
