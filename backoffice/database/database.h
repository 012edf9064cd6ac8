#pragma once

// The back office's database, SQLite or PostgreSQL. Requests are served on several
// threads and a Qt SQL connection belongs to the thread that opened it, so each thread
// gets a connection of its own on its first statement, closed when the thread ends.
// A connection the server ended (PostgreSQL restarted, an administrator) is replaced by
// a new one once no transaction or read is open on it; the statement that found it gone
// runs again on the new one when it changes nothing (a read, the start of a
// transaction), and otherwise fails, as it may have been carried out.
//
// Values reach statements only as bound parameters. A statement the database refuses
// throws DatabaseError, which the HTTP front answers with a 500 after the open
// transaction has rolled back.
//
// Writers: SQLite takes one writer at a time, so write transactions of this process
// queue up in turn (first come, first served) rather than spinning on the file lock;
// PostgreSQL runs them side by side and its row locks and unique indexes keep them apart.

#include "backoffice/database/database_location.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

class QTemporaryDir;

namespace kavenori::backoffice {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database {
    struct Connection;
    struct Statement;

public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the database (see DatabaseLocation), creating a SQLite file for its owner
    // only, and creates or upgrades the tables (up to `upToLayout`, for tests).
    bool open(const QString& location, QString* error,
              std::optional<int> upToLayout = std::nullopt);
    Engine engine() const { return _location.engine; }

    // The rows of a statement; the statement is reset when they go.
    class Rows {
    public:
        Rows(Rows&& other) noexcept;
        Rows& operator=(Rows&&) = delete;
        ~Rows();
        bool next() { return _query->next(); }
        QVariant value(int column) const { return _query->value(column); }
        bool isNull(int column) const { return _query->isNull(column); }

    private:
        friend class Database;
        Rows(QSqlQuery* query, Statement* cached);

        QSqlQuery* _query;
        Statement* _cached; // null when the query is a one-off this object owns
    };

    // Runs one statement with `values` bound to its `?` placeholders in order.
    Rows run(const QString& sql, const QVariantList& values = {}) const;
    // Runs an INSERT into a table with an `id` column and returns the new row's id.
    qint64 insert(const QString& sql, const QVariantList& values) const;
    // Runs an INSERT, UPDATE or DELETE and returns how many rows it changed.
    int change(const QString& sql, const QVariantList& values) const;
    // The first column of the first row, or none without a row.
    std::optional<QVariant> scalar(const QString& sql, const QVariantList& values = {}) const;
    // Runs a statement that takes no values and cannot be prepared: transaction control,
    // settings, table definitions.
    void execute(const QString& sql) const;
    // scalar() read as an integer.
    std::optional<qint64> integer(const QString& sql, const QVariantList& values = {}) const;

    // A write transaction, rolled back on destruction unless committed. One opened while
    // another is open on the same thread joins it: only the outermost begins, commits or
    // rolls back.
    class Transaction {
    public:
        explicit Transaction(const Database& database);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        void finish(const QString& statement);

        const Database& _database;
        Connection* _connection = nullptr;
        bool _outermost;
        bool _done = false;
    };

    // A part of the current transaction that can be undone alone: rolled back on
    // destruction unless released.
    class Savepoint {
    public:
        explicit Savepoint(const Database& database);
        ~Savepoint();
        Savepoint(const Savepoint&) = delete;
        Savepoint& operator=(const Savepoint&) = delete;
        void release();

    private:
        const Database& _database;
        bool _released = false;
    };

private:
    class WriteTurns;

    Connection& connection() const;
    std::unique_ptr<Connection> openConnection() const;
    QSqlQuery& prepared(const QString& sql, const QVariantList& values, Statement** cached) const;
    QSqlQuery& send(const QString& sql, const QVariantList& values, Statement** cached) const;
    void executeOn(Connection& connection, const QString& sql) const;

    quint64 _id;
    DatabaseLocation _location;
    std::unique_ptr<QTemporaryDir> _temporaryFolder;
    std::unique_ptr<WriteTurns> _writeTurns;
    bool _opened = false;
};

} // namespace kavenori::backoffice
