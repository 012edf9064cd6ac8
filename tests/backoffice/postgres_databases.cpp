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

// Runs one statement on the maintenance database.
bool runOnServer(const QString& statement) {
    QString error;
    const std::optional<DatabaseLocation> location =
        DatabaseLocation::parse(maintenanceUri(), &error);
    if (!location) {
        qWarning("KAVENORI_TEST_POSTGRES: %s", qPrintable(error));
        return false;
    }
    const QString name = QStringLiteral("kavenori-test-maintenance");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(location->host);
        db.setPort(location->port);
        db.setUserName(location->user);
        db.setDatabaseName(location->databaseName);
        if (db.open()) {
            QSqlQuery query(db);
            done = query.exec(statement);
            if (!done)
                qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        } else {
            qWarning("Cannot reach the test PostgreSQL: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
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

void dropPostgresDatabase(const QString& uri) {
    const QString name = QUrl(uri).path().mid(1);
    runOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

} // namespace kavenori::backoffice::testing
