#pragma once

// The back office's SQLite connection. Values reach statements only as bound
// parameters; a statement the database refuses throws DatabaseError, which the
// HTTP front answers with a 500 after the open transaction has rolled back.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <stdexcept>

namespace kavenori::backoffice {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens or creates the file (":memory:" for a private in-memory database) in WAL
    // mode with synchronous=FULL and foreign keys on, and creates the tables.
    bool open(const QString& path, QString* error);

    // Runs one statement with `values` bound to its `?` placeholders in order.
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const;
    // Runs an INSERT and returns the new row's id.
    qint64 insert(const QString& sql, const QVariantList& values) const;
    // Runs an UPDATE or DELETE and returns how many rows it changed.
    int change(const QString& sql, const QVariantList& values) const;
    // The first column of the first row, or none without a row.
    std::optional<QVariant> scalar(const QString& sql, const QVariantList& values = {}) const;
    // scalar() read as an integer.
    std::optional<qint64> integer(const QString& sql, const QVariantList& values = {}) const;

    // A write transaction, rolled back on destruction unless committed. One opened while
    // another is open joins it: only the outermost begins, commits or rolls back.
    class Transaction {
    public:
        explicit Transaction(const Database& database);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        const Database& _database;
        bool _outermost;
        bool _done = false;
    };

private:
    // A statement prepared once and kept, run with `values`; the caller reads what it
    // needs and finish()es it, so no statement stays open between calls.
    QSqlQuery& runPrepared(const QString& sql, const QVariantList& values) const;

    QString _connectionName;
    mutable std::map<QString, QSqlQuery> _statements;
    QSqlDatabase _db;
    mutable int _transactionDepth = 0;
};

} // namespace kavenori::backoffice
