#include "backoffice/database/database.h"

#include "backoffice/database/schema.h"

#include <QAtomicInteger>
#include <QFile>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThreadStorage>
#include <QWaitCondition>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace kavenori::backoffice {

namespace {

quint64 nextDatabaseId() {
    static QAtomicInteger<quint64> counter;
    return counter.fetchAndAddRelaxed(1);
}

QString nextConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("kavenori-backoffice-%1").arg(counter.fetchAndAddRelaxed(1));
}

// A statement that may run again when the connection it was sent on turned out to be
// gone: it changes nothing, or it only begins a transaction.
bool changesNothing(const QString& sql) {
    return sql.startsWith(u"SELECT ", Qt::CaseInsensitive) || sql.startsWith(u"BEGIN");
}

// A statement failed because the server had ended its connection.
class ConnectionLost : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

[[noreturn]] void fail(const QSqlError& error, const QString& sql, bool connectionLost = false) {
    // A statement sent on a connection already known to be gone gets no error text.
    const QString text = error.text().isEmpty() ? QStringLiteral("No connection") : error.text();
    const std::string what = QStringLiteral("%1 (%2)").arg(text, sql.simplified()).toStdString();
    if (connectionLost)
        throw ConnectionLost(what);
    throw DatabaseError(what);
}

// Sends `sql` through `attempt`, and once more, on a new connection, when it changes
// nothing and the connection it went out on had been ended by the server (a restart, an
// administrator): that is how a lost connection shows, and the request need not fail
// for it.
template <typename Attempt> decltype(auto) againIfLost(const QString& sql, Attempt attempt) {
    if (changesNothing(sql)) {
        try {
            return attempt();
        } catch (const ConnectionLost&) {
        }
    }
    return attempt();
}

// Creates the file for its owner only: it holds password hashes. SQLite gives its
// -wal and -shm files the same permissions.
bool createPrivateFile(const QString& path, QString* error) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

struct Database::Statement {
    QSqlQuery query;
    bool busy = false;
};

// One thread's connection to one database.
struct Database::Connection {
    QString name;
    QSqlDatabase db;
    std::map<QString, Statement> statements;
    int transactionDepth = 0;

    // The server ended it (a restart, an administrator) and nothing still runs or is
    // being read on it: a new connection can take its place.
    bool lostAndIdle() const {
        return transactionDepth == 0 && !db.isOpen() &&
               std::none_of(statements.begin(), statements.end(),
                            [](const auto& statement) { return statement.second.busy; });
    }

    ~Connection() {
        statements.clear();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

// Write transactions of one SQLite database served in arrival order.
class Database::WriteTurns {
public:
    void wait() {
        QMutexLocker locker(&_mutex);
        const quint64 mine = _next++;
        while (mine != _serving)
            _turn.wait(&_mutex);
    }
    void done() {
        QMutexLocker locker(&_mutex);
        ++_serving;
        _turn.wakeAll();
    }

private:
    QMutex _mutex;
    QWaitCondition _turn;
    quint64 _next = 0;
    quint64 _serving = 0;
};

namespace {

// Each thread's connections, by database id; deleted, and so closed, when the thread ends.
using ThreadConnections = std::map<quint64, std::unique_ptr<void, void (*)(void*)>>;

QThreadStorage<ThreadConnections*>& threadConnections() {
    static QThreadStorage<ThreadConnections*> storage;
    return storage;
}

} // namespace

Database::Rows::Rows(QSqlQuery* query, Statement* cached) : _query(query), _cached(cached) {}

Database::Rows::Rows(Rows&& other) noexcept : _query(other._query), _cached(other._cached) {
    other._query = nullptr;
    other._cached = nullptr;
}

Database::Rows::~Rows() {
    if (!_query)
        return;
    _query->finish();
    if (_cached)
        _cached->busy = false;
    else
        delete _query;
}

Database::Database() : _id(nextDatabaseId()) {}

Database::~Database() {
    if (threadConnections().hasLocalData())
        threadConnections().localData()->erase(_id);
}

bool Database::open(const QString& location, QString* error, std::optional<int> upToLayout) {
    const std::optional<DatabaseLocation> parsed = DatabaseLocation::parse(location, error);
    if (!parsed)
        return false;
    _location = *parsed;
    if (_location.engine == Engine::Sqlite) {
        _writeTurns = std::make_unique<WriteTurns>();
        if (_location.temporary) {
            _temporaryFolder = std::make_unique<QTemporaryDir>();
            if (!_temporaryFolder->isValid()) {
                *error = _temporaryFolder->errorString();
                return false;
            }
            _location.sqlitePath = _temporaryFolder->filePath(QStringLiteral("office.sqlite"));
        }
        if (!createPrivateFile(_location.sqlitePath, error))
            return false;
    }
    _opened = true;
    try {
        if (_location.engine == Engine::Sqlite)
            // journal_mode answers with a row, so it is read rather than run blind. The
            // mode is kept in the file: later connections find it set.
            execute(QStringLiteral("PRAGMA journal_mode = WAL"));
        createSchema(*this, upToLayout);
    } catch (const DatabaseError& failure) {
        *error = QString::fromStdString(failure.what());
        _opened = false;
        return false;
    }
    return true;
}

std::unique_ptr<Database::Connection> Database::openConnection() const {
    auto connection = std::make_unique<Connection>();
    connection->name = nextConnectionName();
    const bool sqlite = _location.engine == Engine::Sqlite;
    connection->db = QSqlDatabase::addDatabase(
        sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), connection->name);
    QSqlDatabase& db = connection->db;
    if (sqlite) {
        db.setDatabaseName(_location.sqlitePath);
    } else {
        db.setHostName(_location.host);
        db.setPort(_location.port);
        db.setUserName(_location.user);
        db.setPassword(_location.password);
        db.setDatabaseName(_location.databaseName);
        db.setConnectOptions(_location.connectOptions);
    }
    if (!db.open())
        throw DatabaseError(QStringLiteral("Cannot open %1: %2")
                                .arg(_location.displayName(), db.lastError().text())
                                .toStdString());
    const QStringList settings =
        sqlite ? QStringList{_location.temporary ? QStringLiteral("PRAGMA synchronous = OFF")
                                                 : QStringLiteral("PRAGMA synchronous = FULL"),
                             QStringLiteral("PRAGMA foreign_keys = ON"),
                             QStringLiteral("PRAGMA busy_timeout = 5000")}
               // A writer stuck behind another for this long gives up with an error the
               // client retries, rather than holding its thread for ever.
               : QStringList{QStringLiteral("SET client_min_messages = warning"),
                             QStringLiteral("SET lock_timeout = '30s'")};
    for (const QString& setting : settings) {
        QSqlQuery query(db);
        if (!query.exec(setting))
            fail(query.lastError(), setting);
    }
    return connection;
}

Database::Connection& Database::connection() const {
    if (!_opened)
        throw DatabaseError("The database is not open");
    QThreadStorage<ThreadConnections*>& storage = threadConnections();
    if (!storage.hasLocalData())
        storage.setLocalData(new ThreadConnections);
    ThreadConnections& connections = *storage.localData();
    auto found = connections.find(_id);
    if (found != connections.end() &&
        static_cast<Connection*>(found->second.get())->lostAndIdle()) {
        qWarning("The connection to %s was lost; opening a new one",
                 qPrintable(_location.displayName()));
        connections.erase(found);
        found = connections.end();
    }
    if (found == connections.end()) {
        std::unique_ptr<Connection> opened = openConnection();
        found =
            connections
                .emplace(_id,
                         std::unique_ptr<void, void (*)(void*)>(
                             opened.release(),
                             [](void* connection) { delete static_cast<Connection*>(connection); }))
                .first;
    }
    return *static_cast<Connection*>(found->second.get());
}

QSqlQuery& Database::prepared(const QString& sql, const QVariantList& values,
                              Statement** cached) const {
    return againIfLost(sql, [&]() -> QSqlQuery& { return send(sql, values, cached); });
}

QSqlQuery& Database::send(const QString& sql, const QVariantList& values,
                          Statement** cached) const {
    Connection& current = connection();
    // PostgreSQL streams a forward-only result row by row, and a statement run while
    // another is still being read would lose the rest of its rows: its results are
    // taken whole. SQLite reads several statements side by side.
    const bool forwardOnly = engine() == Engine::Sqlite;
    auto statement = current.statements.find(sql);
    if (statement == current.statements.end()) {
        QSqlQuery query(current.db);
        query.setForwardOnly(forwardOnly);
        if (!query.prepare(sql))
            fail(query.lastError(), sql, current.lostAndIdle());
        statement = current.statements.emplace(sql, Statement{std::move(query), false}).first;
    }
    QSqlQuery* query = &statement->second.query;
    *cached = &statement->second;
    if (statement->second.busy) {
        // The same statement is still being read further up: run a one-off copy.
        query = new QSqlQuery(current.db);
        query->setForwardOnly(forwardOnly);
        *cached = nullptr;
        if (!query->prepare(sql)) {
            const QSqlError error = query->lastError();
            delete query;
            fail(error, sql);
        }
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        query->bindValue(int(i), values[i]);
    if (!query->exec()) {
        const QSqlError error = query->lastError();
        query->finish();
        if (!*cached)
            delete query;
        fail(error, sql, current.lostAndIdle());
    }
    if (*cached)
        (*cached)->busy = true;
    return *query;
}

void Database::execute(const QString& sql) const {
    againIfLost(sql, [&] { executeOn(connection(), sql); });
}

void Database::executeOn(Connection& current, const QString& sql) const {
    QSqlQuery query(current.db);
    if (!query.exec(sql))
        fail(query.lastError(), sql, current.lostAndIdle());
}

Database::Rows Database::run(const QString& sql, const QVariantList& values) const {
    Statement* cached = nullptr;
    QSqlQuery& query = prepared(sql, values, &cached);
    return Rows(&query, cached);
}

qint64 Database::insert(const QString& sql, const QVariantList& values) const {
    Rows row = run(sql + QStringLiteral(" RETURNING id"), values);
    if (!row.next())
        throw DatabaseError(QStringLiteral("No id came back (%1)").arg(sql).toStdString());
    return row.value(0).toLongLong();
}

int Database::change(const QString& sql, const QVariantList& values) const {
    Statement* cached = nullptr;
    QSqlQuery& query = prepared(sql, values, &cached);
    const int changed = query.numRowsAffected();
    Rows done(&query, cached);
    return changed;
}

std::optional<QVariant> Database::scalar(const QString& sql, const QVariantList& values) const {
    Rows row = run(sql, values);
    if (!row.next())
        return std::nullopt;
    return row.value(0);
}

std::optional<qint64> Database::integer(const QString& sql, const QVariantList& values) const {
    const std::optional<QVariant> value = scalar(sql, values);
    if (!value || value->isNull())
        return std::nullopt;
    return value->toLongLong();
}

Database::Transaction::Transaction(const Database& database)
    : _database(database), _outermost(database.connection().transactionDepth == 0) {
    if (_outermost) {
        const bool sqlite = _database.engine() == Engine::Sqlite;
        if (sqlite)
            _database._writeTurns->wait();
        try {
            _database.execute(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        } catch (...) {
            if (sqlite)
                _database._writeTurns->done();
            throw;
        }
    }
    // Taken after BEGIN, which opens a new connection in place of one the server ended.
    _connection = &_database.connection();
    ++_connection->transactionDepth;
}

Database::Transaction::~Transaction() {
    if (_done) {
        return;
    }
    --_connection->transactionDepth;
    if (!_outermost)
        return;
    try {
        finish(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError& failure) {
        qWarning("Rollback failed: %s", failure.what());
    }
}

void Database::Transaction::commit() {
    if (!_outermost) {
        --_connection->transactionDepth;
        _done = true;
        return;
    }
    finish(QStringLiteral("COMMIT"));
    --_connection->transactionDepth;
    _done = true;
}

// Ends the outermost transaction, and with it this writer's turn. It goes to the
// transaction's own connection, even one the server has ended: never to a new one.
void Database::Transaction::finish(const QString& statement) {
    const bool sqlite = _database.engine() == Engine::Sqlite;
    try {
        _database.executeOn(*_connection, statement);
    } catch (...) {
        if (statement == u"COMMIT")
            throw; // the destructor rolls back and ends the turn
        if (sqlite)
            _database._writeTurns->done();
        throw;
    }
    if (sqlite)
        _database._writeTurns->done();
}

Database::Savepoint::Savepoint(const Database& database) : _database(database) {
    _database.execute(QStringLiteral("SAVEPOINT operation"));
}

Database::Savepoint::~Savepoint() {
    if (_released)
        return;
    try {
        _database.execute(QStringLiteral("ROLLBACK TO SAVEPOINT operation"));
        _database.execute(QStringLiteral("RELEASE SAVEPOINT operation"));
    } catch (const DatabaseError& failure) {
        qWarning("Rollback to a savepoint failed: %s", failure.what());
    }
}

void Database::Savepoint::release() {
    _database.execute(QStringLiteral("RELEASE SAVEPOINT operation"));
    _released = true;
}

} // namespace kavenori::backoffice
