#pragma once

// What the register's SQLite stores share: statements prepared once and reset
// after each use, and failures reported as StoreError with the file's name.

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace kavenori {

// Resets a prepared statement and clears its bindings when it goes out of scope,
// so that it can run again whatever happened in between.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* statement) : _statement(statement) {}
    ~StatementReset() {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* _statement;
};

// One SQLite file's connection as the stores use it.
class SqliteFile {
public:
    SqliteFile(sqlite3* db, QString path) : _db(db), _path(std::move(path)) {}

    sqlite3* db() const { return _db; }
    // Throws StoreError naming the file, what failed and SQLite's reason.
    [[noreturn]] void fail(const QString& what) const;
    void execute(const char* sql) const;
    // A statement kept for the connection's life (finalised by its owner).
    sqlite3_stmt* prepare(const char* sql) const;
    // Runs a statement that returns no row.
    void step(sqlite3_stmt* statement, const QString& what) const;
    // The first column of every row the statement returns, as texts.
    QStringList texts(sqlite3_stmt* statement, const QString& what) const;

private:
    sqlite3* _db;
    QString _path;
};

} // namespace kavenori
