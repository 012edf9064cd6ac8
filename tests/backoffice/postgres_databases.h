#pragma once

// Databases of the PostgreSQL server that tests/backoffice/with-postgres.sh started for
// the running test (KAVENORI_TEST_POSTGRES names its maintenance database).

#include <QString>

namespace kavenori::backoffice::testing {

// True when a test server is there.
bool postgresForTests();
// A database without data: one an earlier test of this process released, its tables
// emptied, or else a new one without tables. Its URI, or an empty text (with a warning)
// when it cannot be made.
QString newPostgresDatabase();
// Ends the database's connections, as a restart of the server would, and waits until
// they are gone; how many there were.
int endPostgresConnections(const QString& uri);
// Ends the database's connections and empties it for the next test (the numbering of
// its rows starts again); drops it when that fails.
void releasePostgresDatabase(const QString& uri);
// Ends the database's connections and drops it: for a database with tables of a test's own.
void dropPostgresDatabase(const QString& uri);

} // namespace kavenori::backoffice::testing
