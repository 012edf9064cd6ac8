/*
 * Copies a SQLite database through SQLite's backup API, which works while another process uses the
 * source. The copy is written to a file ending in .part, checked, and renamed over the target as
 * the last step, so a failed copy or check leaves an earlier backup in place. The location comes
 * from an option or the configuration file, and PostgreSQL or temporary databases are turned away
 * before the .part file is touched. Mistakes on the command line and failed copies exit with
 * different statuses.
 */
#include "backoffice/command/backup_command.h"

#include "backoffice/command/config_file.h"
#include "backoffice/command/console.h"
#include "backoffice/database/database_location.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace kavenori::backoffice {

namespace {

constexpr int failed = 1;

// Lets Handle close the connection on each way out, early returns included.
struct CloseDatabase {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
using Handle = std::unique_ptr<sqlite3, CloseDatabase>;

// The database to copy: --db, else the --config file's database; empty after a complaint.
QString databaseOf(const QCommandLineParser& parser) {
    // The option goes by two names, database and db, and asking for either finds it. It wins over
    // --config, whose file is then not read.
    if (parser.isSet(QStringLiteral("database")))
        return parser.value(QStringLiteral("database"));
    if (!parser.isSet(QStringLiteral("config"))) {
        complain(QStringLiteral("--db or --config is required"));
        return {};
    }
    QString problem;
    const std::optional<ConfigValues> file = readConfigFile(
        parser.value(QStringLiteral("config")),
        {QStringLiteral("database"), QStringLiteral("listen"), QStringLiteral("port"),
         QStringLiteral("data-dir"), QStringLiteral("tls-cert"), QStringLiteral("tls-key")},
        &problem);
    if (!file)
        complain(problem);
    else if (file->value(QStringLiteral("database")).isEmpty())
        complain(
            QStringLiteral("%1 names no database").arg(parser.value(QStringLiteral("config"))));
    // An unreadable file and one without a database both give an empty string, on which runBackup
    // exits as misused.
    return file ? file->value(QStringLiteral("database")) : QString();
}

Handle open(const QString& path, int flags, QString* error) {
    sqlite3* database = nullptr;
    const int status =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &database, flags, nullptr);
    // Owned before the status is checked: sqlite3_open_v2 usually hands back a connection even
    // when it fails, and that one must be closed too.
    Handle handle(database);
    if (status != SQLITE_OK) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sqlite3_errstr(status)));
        return nullptr;
    }
    // Lets SQLite wait up to 5 seconds for a lock before it answers SQLITE_BUSY.
    sqlite3_busy_timeout(database, 5000);
    return handle;
}

// Copies every page of `source` into `copy` from one snapshot, waiting while the source is
// locked (a writer checkpointing, or a database not in WAL mode being written).
bool copyPages(sqlite3* source, sqlite3* copy, QString* error) {
    // SQLite keeps an error in starting the backup on the destination connection, so the message
    // is read from `copy`.
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup) {
        *error = QString::fromUtf8(sqlite3_errmsg(copy));
        return false;
    }
    int status = SQLITE_OK;
    // A step of -1 copies all remaining pages at once, so an undisturbed run ends in the first
    // round with SQLITE_DONE. 100 tries with 100 ms after each add about 10 seconds of pauses
    // before a lock is reported as the failure.
    for (int attempt = 0; attempt < 100; ++attempt) {
        status = sqlite3_backup_step(backup, -1);
        if (status != SQLITE_BUSY && status != SQLITE_LOCKED)
            break;
        sqlite3_sleep(100);
    }
    // Needed after a failure as well, to free the backup and release its locks; `status` keeps the
    // step's result for the check below.
    sqlite3_backup_finish(backup);
    if (status != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(status));
        return false;
    }
    return true;
}

bool checked(sqlite3* copy, QString* error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(copy, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(copy));
        return false;
    }
    // quick_check answers a sound database with the single row "ok", and otherwise describes what
    // it found. The text belongs to the statement, so it is compared before sqlite3_finalize.
    const bool ok =
        sqlite3_step(statement) == SQLITE_ROW &&
        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok") == 0;
    sqlite3_finalize(statement);
    if (!ok)
        *error = QStringLiteral("the copy fails SQLite's quick check");
    return ok;
}

int backUp(const QString& location, const QString& copyPath) {
    QString problem;
    const std::optional<DatabaseLocation> parsed = DatabaseLocation::parse(location, &problem);
    if (!parsed) {
        complain(problem);
        return misused;
    }
    if (parsed->engine == Engine::Postgres) {
        complain(QStringLiteral("%1 is a PostgreSQL database: copy it with pg_dump (see the"
                                " README)")
                     .arg(parsed->displayName()));
        return misused;
    }
    if (parsed->temporary) {
        complain(QStringLiteral("A temporary database has nothing to back up"));
        return misused;
    }
    // Placed beside the target, shop.db giving shop.db.part, so that the rename stays within one
    // directory and can replace the old copy in one move.
    const QString part = copyPath + QStringLiteral(".part");
    // A leftover of an interrupted run is not reused, neither its content nor its permissions.
    QFile::remove(part);
    {
        // Created for its owner only before SQLite writes into it: it holds every account.
        QFile created(part);
        if (!created.open(QIODevice::WriteOnly) ||
            !created.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            complain(QStringLiteral("%1: %2").arg(part, created.errorString()));
            return failed;
        }
    }
    bool done = false;
    {
        // Without SQLITE_OPEN_CREATE a mistyped path fails here and does not become a new, empty
        // database.
        const Handle source = open(parsed->sqlitePath, SQLITE_OPEN_READWRITE, &problem);
        // The copy is not opened when the source failed, so `problem` still tells why the source
        // did.
        const Handle copy =
            source ? open(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &problem) : nullptr;
        // The steps stop at the first failure, leaving its text in `problem`. Both connections
        // close at the end of this block, ahead of the rename.
        done =
            copy && copyPages(source.get(), copy.get(), &problem) && checked(copy.get(), &problem);
    }
    std::error_code renaming;
    // This overload reports through `renaming` and does not throw, so a failed rename reaches the
    // cleanup below too.
    if (done)
        std::filesystem::rename(QFile::encodeName(part).constData(),
                                QFile::encodeName(copyPath).constData(), renaming);
    if (!done || renaming) {
        QFile::remove(part);
        complain(QStringLiteral("Backup of %1 failed: %2")
                     .arg(parsed->sqlitePath,
                          done ? QString::fromStdString(renaming.message()) : problem));
        return failed;
    }
    say(QStringLiteral("Backed up %1 to %2 (%3 bytes).")
            .arg(parsed->sqlitePath, copyPath)
            .arg(QFileInfo(copyPath).size()));
    return 0;
}

} // namespace

int runBackup(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a consistent copy of the back office's SQLite database, while"
                       " the server runs or not. For PostgreSQL, use pg_dump."));
    parser.addHelpOption();
    parser.addOptions({
        QCommandLineOption({QStringLiteral("database"), QStringLiteral("db")},
                           QStringLiteral("The SQLite database file."), QStringLiteral("path")),
        QCommandLineOption(QStringLiteral("config"),
                           QStringLiteral("The server's configuration file, for its database."),
                           QStringLiteral("path")),
    });
    parser.addPositionalArgument(QStringLiteral("copy"),
                                 QStringLiteral("The copy's file, replaced when it exists."));
    if (const std::optional<int> done = parseArguments(parser, arguments))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        complain(QStringLiteral("Give one copy: backup --db FILE COPY"));
        return misused;
    }
    const QString location = databaseOf(parser);
    if (location.isEmpty())
        return misused;
    return backUp(location, parser.positionalArguments().first());
}

} // namespace kavenori::backoffice
