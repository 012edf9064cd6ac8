/*
 * Wraps the SQLite calls so that any result other than the expected one ends in fail(), which
 * throws with the connection's last error. Callers need no result checks of their own, except
 * where they step a statement themselves.
 */
#include "sqlite_statements.h"

#include "store_error.h"

namespace kavenori {

void SqliteFile::fail(const QString& what) const {
    const QString reason =
        _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QStringLiteral("no memory");
    throw StoreError(QStringLiteral("Preferences store %1: %2 (%3)").arg(_path, what, reason));
}

void SqliteFile::execute(const char* sql) const {
    if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sql));
}

sqlite3_stmt* SqliteFile::prepare(const char* sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK)
        fail(QString::fromUtf8(sql));
    return statement;
}

void SqliteFile::step(sqlite3_stmt* statement, const QString& what) const {
    // A returned row counts as a failure too, so this suits only statements that yield none.
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail(what);
}

QStringList SqliteFile::texts(sqlite3_stmt* statement, const QString& what) const {
    // Also resets when fail() throws below, after the error message has been read.
    StatementReset reset(statement);
    QStringList found;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        found.append(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                              sqlite3_column_bytes(statement, 0)));
    if (step != SQLITE_DONE)
        fail(what);
    return found;
}

} // namespace kavenori
