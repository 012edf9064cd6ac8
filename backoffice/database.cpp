/*
 * Wraps one SQLite connection. insert(), change() and scalar() share a cache of prepared
 * statements, each finishing its statement before returning, while run() prepares a fresh one for
 * its caller. open() must succeed before any of them is used. Transactions nest by a depth counter
 * kept on the Database.
 */
#include "backoffice/database.h"

#include "backoffice/schema.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QSqlError>

namespace kavenori::backoffice {

namespace {

// Qt keeps connections in one process-wide table by name, and adding a name twice replaces the
// first, so each Database needs its own.
QString nextConnectionName() {
    static QAtomicInteger<int> counter;
    return QStringLiteral("kavenori-backoffice-%1").arg(counter.fetchAndAddRelaxed(1));
}

[[noreturn]] void fail(const QSqlError& error, const QString& sql) {
    throw DatabaseError(
        QStringLiteral("%1 (%2)").arg(error.text(), sql.simplified()).toStdString());
}

} // namespace

Database::Database() : _connectionName(nextConnectionName()) {}

Database::~Database() {
    if (_db.isValid()) {
        // The order matters: removeDatabase() expects no query or QSqlDatabase still using the
        // connection, so both go first.
        _statements.clear();
        _db.close();
        _db = QSqlDatabase();
        QSqlDatabase::removeDatabase(_connectionName);
    }
}

bool Database::open(const QString& path, QString* error) {
    _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    _db.setDatabaseName(path);
    if (!_db.open()) {
        *error = _db.lastError().text();
        return false;
    }
    try {
        // journal_mode answers with a row, so it is read rather than run blind; an
        // in-memory database answers "memory" and keeps it.
        scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
        run(QStringLiteral("PRAGMA synchronous = FULL"));
        // SQLite leaves foreign keys off on a new connection, so this is set at each open. The
        // busy timeout below is in milliseconds: a locked database is retried for up to 5 seconds.
        run(QStringLiteral("PRAGMA foreign_keys = ON"));
        run(QStringLiteral("PRAGMA busy_timeout = 5000"));
        createSchema(*this);
    } catch (const DatabaseError& failure) {
        *error = QString::fromStdString(failure.what());
        return false;
    }
    return true;
}

QSqlQuery Database::run(const QString& sql, const QVariantList& values) const {
    QSqlQuery query(_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query.lastError(), sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        fail(query.lastError(), sql);
    return query;
}

QSqlQuery& Database::runPrepared(const QString& sql, const QVariantList& values) const {
    auto statement = _statements.find(sql);
    if (statement == _statements.end()) {
        QSqlQuery query(_db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            fail(query.lastError(), sql);
        // A map's elements stay put when others are added, so the reference returned below stays
        // valid.
        statement = _statements.emplace(sql, std::move(query)).first;
    }
    QSqlQuery& query = statement->second;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec()) {
        // Copied before finish(), which may reset the query's state.
        const QSqlError error = query.lastError();
        query.finish();
        fail(error, sql);
    }
    return query;
}

qint64 Database::insert(const QString& sql, const QVariantList& values) const {
    QSqlQuery& query = runPrepared(sql, values);
    const qint64 id = query.lastInsertId().toLongLong();
    query.finish();
    return id;
}

int Database::change(const QString& sql, const QVariantList& values) const {
    QSqlQuery& query = runPrepared(sql, values);
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}

std::optional<QVariant> Database::scalar(const QString& sql, const QVariantList& values) const {
    QSqlQuery& query = runPrepared(sql, values);
    std::optional<QVariant> first;
    if (query.next())
        first = query.value(0);
    query.finish();
    return first;
}

std::optional<qint64> Database::integer(const QString& sql, const QVariantList& values) const {
    const std::optional<QVariant> value = scalar(sql, values);
    if (!value)
        return std::nullopt;
    // A row holding NULL reads as 0, as with MAX over an empty table; none means no row at all.
    return value->toLongLong();
}

// The depth is raised only after BEGIN succeeds, so a failed BEGIN leaves it unchanged. IMMEDIATE
// takes the write lock at once instead of at the first write.
Database::Transaction::Transaction(const Database& database)
    : _database(database), _outermost(database._transactionDepth == 0) {
    if (_outermost)
        _database.change(QStringLiteral("BEGIN IMMEDIATE"), {});
    ++_database._transactionDepth;
}

Database::Transaction::~Transaction() {
    --_database._transactionDepth;
    if (!_outermost || _done)
        return;
    // An exception leaving a destructor would end the process, so a failed rollback is only
    // logged.
    try {
        _database.change(QStringLiteral("ROLLBACK"), {});
    } catch (const DatabaseError& failure) {
        qWarning("Rollback failed: %s", failure.what());
    }
}

void Database::Transaction::commit() {
    if (_outermost)
        _database.change(QStringLiteral("COMMIT"), {});
    // Reached only if COMMIT did not throw; after a failed one the destructor still rolls back. An
    // inner commit sends nothing to SQLite: its changes last only if the outermost commits.
    _done = true;
}

} // namespace kavenori::backoffice
