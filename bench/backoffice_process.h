#pragma once

// The reference back office as a process of its own (plain HTTP and its test
// hooks, a demo account, `products` generated products), stopped when this goes.
// Needs BACKOFFICE, the path of kavenori-backoffice, defined by the build.

#include "stall_meter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QString>

namespace kavenori::bench {

class BackOfficeProcess {
public:
    BackOfficeProcess(const QString& folder, int products, const QString& email,
                      const QString& password) {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral(BACKOFFICE),
                       {QStringLiteral("--db"), folder + QStringLiteral("/office.sqlite"),
                        QStringLiteral("--insecure-http"), QStringLiteral("--seed-demo"),
                        QStringLiteral("--demo-email"), email, QStringLiteral("--demo-password"),
                        password, QStringLiteral("--products"), QString::number(products),
                        QStringLiteral("--port"), QStringLiteral("0")});
        const bool listening = runUntil([this] {
            _output += _process.readAllStandardOutput();
            return _output.contains("Listening on ") && _output.endsWith('\n');
        });
        if (!listening)
            qFatal("the back office did not start");
        const qsizetype at = _output.indexOf("Listening on ") + 13;
        _baseUrl = QString::fromUtf8(_output.mid(at, _output.indexOf('\n', at) - at));
    }
    ~BackOfficeProcess() {
        _process.terminate();
        _process.waitForFinished(10000);
    }
    BackOfficeProcess(const BackOfficeProcess&) = delete;
    BackOfficeProcess& operator=(const BackOfficeProcess&) = delete;

    const QString& baseUrl() const { return _baseUrl; }
    qint64 processId() const { return _process.processId(); }
    // The demo store, as the back office announced it when it seeded it.
    QString demoStoreUuid() const {
        const qsizetype at = _output.indexOf("(store ") + 7;
        return at < 7 ? QString()
                      : QString::fromUtf8(_output.mid(at, _output.indexOf(')', at) - at));
    }

    // Changes the price of these products, as the back office's own screens would.
    void reprice(const QStringList& uuids, qint64 price) {
        QNetworkRequest request(QUrl(_baseUrl + QStringLiteral("/test/reprice")));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        const QJsonObject body{{QStringLiteral("uuids"), QJsonArray::fromStringList(uuids)},
                               {QStringLiteral("price"), price}};
        QNetworkReply* reply = _network.post(request, QJsonDocument(body).toJson());
        runUntil([reply] { return reply->isFinished(); });
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            qFatal("reprice: %s", reply->readAll().constData());
        reply->deleteLater();
    }

private:
    QNetworkAccessManager _network;
    QProcess _process;
    QByteArray _output;
    QString _baseUrl;
};

} // namespace kavenori::bench
