#pragma once

// A back office started in-process on 127.0.0.1 over plain HTTP, with test hooks on
// and cheap password hashing, seeded with:
//  - one user (random password), member of `store` and not of `otherStore`;
//  - the branches `branch` and `secondBranch` of the store, each with its register
//    and a cashier, and `foreignBranch` in the other store;
//  - a simple product and a variable one with two variants.
// Requests go out through a QNetworkAccessManager, as the register's do; over HTTPS they
// trust the server's own CA.
//
// The database is a private SQLite one, or, when the test runs under with-postgres.sh,
// a new PostgreSQL database dropped with the fixture.

#include "backoffice/back_office_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <QStringList>

#include <functional>

namespace kavenori::backoffice::testing {

struct Answer {
    int status = 0; // 0 when no HTTP answer came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QJsonObject body;

    QJsonObject data() const { return body.value(QStringLiteral("data")).toObject(); }
    QString message() const { return body.value(QStringLiteral("message")).toString(); }
    // data.results of an upload of operations.
    QJsonArray results() const { return data().value(QStringLiteral("results")).toArray(); }
};

struct SaleLine {
    QString product{};
    QString variant{}; // empty for a simple product
    qint64 quantity = 1;
    qint64 unitPrice = 100;
};

// Lines a server wrote to its log, from any thread.
struct LogLines {
    QMutex mutex;
    QStringList lines;

    std::function<void(const QString&)> sink() {
        return [this](const QString& line) {
            QMutexLocker locker(&mutex);
            lines.append(line);
        };
    }
    QString all() {
        QMutexLocker locker(&mutex);
        return lines.join(u'\n');
    }
};

// Local date and time as registers send them: 2024-05-01T09:05:03.007.
QString registerTimestamp(const QDateTime& moment);

class BackOfficeFixture {
public:
    static ServerOptions testOptions();
    explicit BackOfficeFixture(const ServerOptions& options = testOptions());
    ~BackOfficeFixture();
    BackOfficeFixture(const BackOfficeFixture&) = delete;
    BackOfficeFixture& operator=(const BackOfficeFixture&) = delete;

    bool started() const { return _startError.isEmpty(); }
    // The PostgreSQL database's URI, or empty on SQLite.
    const QString& postgresDatabase() const { return _postgresDatabase; }
    const QString& startError() const { return _startError; }

    // Signs in; the access token, or empty.
    QString signIn();
    // {accessToken, refreshToken, user}
    Answer login(const QString& email, const QString& password);

    Answer call(const QByteArray& method, const QString& path, const QByteArray& body = {},
                const QByteArray& authorization = {}, int timeoutMs = 0);
    Answer get(const QString& path, const QString& token);
    Answer post(const QString& path, const QJsonObject& body, const QString& token = {});
    // "http://127.0.0.1:PORT" (or https), where the admin's /admin/ pages are.
    QString origin() const;
    // `route` under /pos/ with storeUuid=store and the extra parameters.
    QString posPath(const QString& route, const QString& extraQuery = {}) const;

    // An operation of the register of `onBranch` (default: branch).
    QJsonObject operation(const QString& type, const QJsonObject& payload,
                          const QString& onBranch = {}) const;
    // A sale paid in cash to the exact amount.
    QJsonObject sale(const QList<SaleLine>& lines, qint64 discount = 0) const;
    QJsonObject saleReturn(const QString& saleUuid, const QString& saleItemUuid,
                           qint64 quantity) const;
    Answer upload(const QJsonArray& operations, const QString& token);

    BackOfficeServer server;
    QString email;
    QString password;
    QString store, otherStore;
    QString branch, secondBranch, foreignBranch;
    QString simpleProduct, variableProduct, firstVariant, secondVariant;

private:
    QNetworkAccessManager _network;
    QString _startError;
    QString _postgresDatabase;
};

} // namespace kavenori::backoffice::testing
