/*
 * Runs a server program as a child process for tests and talks to it over HTTP. The constructor
 * starts it, and waitUntilListening collects its standard output until the line with its address
 * is complete. That call must return true before the address or reprice is used, because the port
 * is not known earlier. The collected output also serves to find the demo store's identifier.
 */
#include "support/backoffice_process.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace kavenori::testing {

namespace {

const QByteArray listening = QByteArrayLiteral("Listening on ");

// The text between start and the first `end` after it; empty when start is not there.
QString between(const QByteArray& output, const QByteArray& start, char end) {
    const qsizetype at = output.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype from = at + start.size();
    return QString::fromUtf8(output.mid(from, output.indexOf(end, from) - from));
}

} // namespace

BackOfficeProcess::BackOfficeProcess(const QString& program, const QStringList& options) {
    // Errors go straight to the test's own error stream, while standard output stays readable
    // here, where the address is looked for.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(program, QStringList{QStringLiteral("--insecure-http"), QStringLiteral("--port"),
                                        QStringLiteral("0")} +
                                options);
}

BackOfficeProcess::~BackOfficeProcess() {
    _process.terminate();
    // The process is asked to stop first and gets ten seconds to do so before it is killed.
    if (!_process.waitForFinished(10000))
        _process.kill();
}

bool BackOfficeProcess::waitUntilListening(int limitMs) {
    const QDeadlineTimer deadline(limitMs);
    for (;;) {
        _output += _process.readAllStandardOutput();
        const qsizetype at = _output.indexOf(listening);
        // Output arrives in pieces. Waiting for the line break avoids taking half an address.
        if (at >= 0 && _output.indexOf('\n', at) >= 0) {
            _baseUrl = between(_output, listening, '\n');
            return true;
        }
        // Checked after the reading above, so the last words of a process that has ended still
        // count.
        if (_process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        _process.waitForReadyRead(int(deadline.remainingTime()));
    }
}

QString BackOfficeProcess::demoStoreUuid() const {
    // Looks only in what waitUntilListening has read so far, and is empty before that.
    return between(_output, QByteArrayLiteral("(store "), ')');
}

void BackOfficeProcess::reprice(const QStringList& uuids, qint64 price) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(_baseUrl + QStringLiteral("/test/reprice")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("uuids"), QJsonArray::fromStringList(uuids)},
                           {QStringLiteral("price"), price}};
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson());
    // The local loop turns the asynchronous request into a blocking call, so the new price is in
    // place when this returns.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // No answer at all gives 0 here, so a failed connection ends the test program just as an error
    // status does.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        qFatal("reprice: %s", reply->readAll().constData());
    reply->deleteLater();
}

QStringList demoOfficeOptions(const QString& folder, int products, const QString& email,
                              const QString& password) {
    return {QStringLiteral("--db"),
            folder + QStringLiteral("/office.sqlite"),
            QStringLiteral("--seed-demo"),
            QStringLiteral("--demo-email"),
            email,
            QStringLiteral("--demo-password"),
            password,
            QStringLiteral("--products"),
            QString::number(products)};
}

} // namespace kavenori::testing
