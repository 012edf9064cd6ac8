#pragma once

// kavenori-backoffice backup --db FILE (or --config FILE) COPY: a consistent copy of a
// SQLite database, taken with SQLite's online backup while the server may be running and
// writing (in WAL mode the copy reads one snapshot and holds no writer back). The copy is
// written beside COPY and renamed into place once whole and checked, readable by its owner
// only. A PostgreSQL database is copied with pg_dump instead (see the README).

#include <QStringList>

namespace kavenori::backoffice {

// The exit status: 0 when the copy is in place, 1 when it could not be made, 2 for a
// mistake on the command line. `arguments` start with "backup".
int runBackup(const QStringList& arguments);

} // namespace kavenori::backoffice
