/*
 * Lends PostgreSQL databases to fixtures and takes them back. A database comes from the pool of
 * emptied ones or is created; on release its connections are ended, its tables truncated and its
 * URI put in the pool, or it is dropped if that fails. Every statement goes through runOnServer(),
 * which opens a connection for it alone. The pool lives in this process and is guarded by its
 * mutex.
 */
#include "postgres_databases.h"

#include "backoffice/database/database_location.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace kavenori::backoffice::testing {

namespace {

QString maintenanceUri() {
    return qEnvironmentVariable("KAVENORI_TEST_POSTGRES");
}

// Runs one statement on `database` (the maintenance database when empty): the first
// column of its first row, or none when it fails.
std::optional<QVariant> runOnServer(const QString& statement, const QVariantList& values = {},
                                    const QString& database = {}) {
    QString error;
    const std::optional<DatabaseLocation> location =
        DatabaseLocation::parse(maintenanceUri(), &error);
    if (!location) {
        qWarning("KAVENORI_TEST_POSTGRES: %s", qPrintable(error));
        return std::nullopt;
    }
    // The connection name is fixed, so it has to be free again before the next call. The removal
    // at the end sees to that.
    const QString name = QStringLiteral("kavenori-test-maintenance");
    std::optional<QVariant> result;
    {
        // The inner block destroys the query and the connection handle before removeDatabase(),
        // which warns about a connection still in use while a copy of it exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(location->host);
        db.setPort(location->port);
        db.setUserName(location->user);
        db.setDatabaseName(database.isEmpty() ? location->databaseName : database);
        if (db.open()) {
            QSqlQuery query(db);
            // CREATE and DROP DATABASE take no values, and are sent unprepared.
            bool done = false;
            if (values.isEmpty()) {
                done = query.exec(statement);
            } else {
                query.prepare(statement);
                for (qsizetype i = 0; i < values.size(); ++i)
                    query.bindValue(int(i), values[i]);
                done = query.exec();
            }
            // Success without a row gives a null value, and failure gives no value. Callers rely
            // on the difference: CREATE DATABASE returns no row and still counts as done.
            if (done)
                result = query.next() ? query.value(0) : QVariant();
            else
                qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        } else {
            qWarning("Cannot reach the test PostgreSQL: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString databaseName(const QString& uri) {
    return QUrl(uri).path().mid(1);
}

// Databases tests gave back, emptied, for the next tests of this process: emptying one
// takes about a fifth of the time that making one with its tables takes.
struct EmptiedDatabases {
    QMutex mutex;
    QStringList uris;
};

EmptiedDatabases& emptiedDatabases() {
    static EmptiedDatabases databases;
    return databases;
}

} // namespace

bool postgresForTests() {
    return !maintenanceUri().isEmpty();
}

QString newPostgresDatabase() {
    EmptiedDatabases& emptied = emptiedDatabases();
    {
        // The lock covers the pool only. Leaving this block frees it before the much slower
        // creation of a database.
        QMutexLocker locker(&emptied.mutex);
        if (!emptied.uris.isEmpty())
            return emptied.uris.takeLast();
    }
    // The process id keeps test programs running side by side apart, and the counter the databases
    // of one program: kavenori_test_4242_0, then kavenori_test_4242_1.
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("kavenori_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1));
    if (!runOnServer(QStringLiteral("CREATE DATABASE %1").arg(name)))
        return {};
    QUrl uri(maintenanceUri());
    uri.setPath(u'/' + name);
    return uri.toString();
}

// Counts the connections that were ended within 10 seconds each. The statement runs from the
// maintenance database, so its own connection is not among them. A failed query counts as 0.
int endPostgresConnections(const QString& uri) {
    const std::optional<QVariant> ended =
        runOnServer(QStringLiteral("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 10000))"
                                   " FROM pg_stat_activity WHERE datname = ?"),
                    {databaseName(uri)});
    return ended ? ended->toInt() : 0;
}

// Connections go first, because TRUNCATE waits for any transaction still holding a lock on a
// table.
void releasePostgresDatabase(const QString& uri) {
    endPostgresConnections(uri);
    const QString name = databaseName(uri);
    // The layout stays: the next back office on it finds its tables as they are.
    const std::optional<QVariant> tables =
        runOnServer(QStringLiteral("SELECT string_agg(quote_ident(tablename), ', ') FROM pg_tables"
                                   " WHERE schemaname = current_schema() AND tablename <> ?"),
                    {QStringLiteral("schema_version")}, name);
    // A failed listing has no value and leads to the drop. A null list means there are no tables,
    // so nothing needs emptying. Otherwise "a, b" becomes one TRUNCATE of both, which tables that
    // refer to each other require.
    const bool emptied =
        tables &&
        (tables->isNull() ||
         runOnServer(QStringLiteral("TRUNCATE %1 RESTART IDENTITY").arg(tables->toString()), {},
                     name));
    if (!emptied) {
        dropPostgresDatabase(uri);
        return;
    }
    EmptiedDatabases& databases = emptiedDatabases();
    QMutexLocker locker(&databases.mutex);
    databases.uris.append(uri);
}

// FORCE ends the remaining connections itself, and IF EXISTS lets a database that is already gone
// pass without an error.
void dropPostgresDatabase(const QString& uri) {
    runOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName(uri)));
}

} // namespace kavenori::backoffice::testing
