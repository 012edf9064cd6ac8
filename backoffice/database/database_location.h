#pragma once

// Where the back office keeps its data: a SQLite file (the default), a private
// temporary SQLite database (":memory:", for tests and tools), or a PostgreSQL
// database named by a connection URI:
//   postgresql://[user[:password]@][host][:port]/dbname[?host=/socket/dir&sslmode=...]
// A password is best left out of the URI (command lines are visible to every local
// user): libpq reads PGPASSWORD and ~/.pgpass itself.

#include <QString>

#include <optional>

namespace kavenori::backoffice {

enum class Engine { Sqlite, Postgres };

struct DatabaseLocation {
    Engine engine = Engine::Sqlite;
    QString sqlitePath;     // SQLite: the file
    bool temporary = false; // SQLite: ":memory:", a file deleted with the server
    QString host;           // PostgreSQL: a host name, or a socket folder (starts with /)
    int port = -1;          // -1: libpq's default
    QString user, password, databaseName;
    QString connectOptions; // the URI's other parameters, as "key=value;key=value"

    // None with the reason in *error.
    static std::optional<DatabaseLocation> parse(const QString& text, QString* error);
    // For messages and logs: never carries the password.
    QString displayName() const;
};

} // namespace kavenori::backoffice
