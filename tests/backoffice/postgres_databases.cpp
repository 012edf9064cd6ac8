#include "postgres_databases.h"

#include "backoffice/database/database_location.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace kavenori::backoffice::testing {

namespace {

QString maintenanceUri() {
    return qEnvironmentVariable("KAVENORI_TEST_POSTGRES");
}

// Runs one statement on the maintenance database: the first column of its first row,
// or none when it fails.
std::optional<QVariant> runOnServer(const QString& statement, const QVariantList& values = {}) {
    QString error;
    const std::optional<DatabaseLocation> location =
        DatabaseLocation::parse(maintenanceUri(), &error);
    if (!location) {
        qWarning("KAVENORI_TEST_POSTGRES: %s", qPrintable(error));
        return std::nullopt;
    }
    const QString name = QStringLiteral("kavenori-test-maintenance");
    std::optional<QVariant> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(location->host);
        db.setPort(location->port);
        db.setUserName(location->user);
        db.setDatabaseName(location->databaseName);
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

} // namespace

bool postgresForTests() {
    return !maintenanceUri().isEmpty();
}

QString newPostgresDatabase() {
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

int endPostgresConnections(const QString& uri) {
    const std::optional<QVariant> ended =
        runOnServer(QStringLiteral("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 10000))"
                                   " FROM pg_stat_activity WHERE datname = ?"),
                    {QUrl(uri).path().mid(1)});
    return ended ? ended->toInt() : 0;
}

void dropPostgresDatabase(const QString& uri) {
    const QString name = QUrl(uri).path().mid(1);
    runOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

} // namespace kavenori::backoffice::testing
