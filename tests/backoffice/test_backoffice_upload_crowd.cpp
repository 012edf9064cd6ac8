// Many registers uploading at once, as a chain's do when they come back after a network
// cut: the uploads wait their turn instead of being refused, several share a transaction,
// and one that waited past the bound is refused whole (503, Retry-After) with nothing of
// it applied.

#include "backoffice_fixture.h"
#include "postgres_databases.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

namespace {

struct Sent {
    int status = 0;
    QByteArray retryAfter;
    QJsonArray results;
};

// Every upload sent at once, each from a network manager of its own as each register has,
// and each one's answer, in the same order.
QList<Sent> uploadAtOnce(BackOfficeFixture& office, const QString& token,
                         const QList<QJsonArray>& uploads) {
    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    QList<QNetworkReply*> replies;
    for (qsizetype i = 0; i < uploads.size(); ++i) {
        networks.push_back(std::make_unique<QNetworkAccessManager>());
        QNetworkRequest request(
            QUrl(office.server.baseUrl() + office.posPath(QStringLiteral("operations"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setTransferTimeout(60000);
        replies.append(networks.back()->post(
            request, QJsonDocument(QJsonObject{{QStringLiteral("operations"), uploads.at(i)}})
                         .toJson(QJsonDocument::Compact)));
    }
    const bool finished = QTest::qWaitFor(
        [&] {
            return std::all_of(replies.cbegin(), replies.cend(),
                               [](const QNetworkReply* reply) { return reply->isFinished(); });
        },
        120000);
    if (!finished)
        qWarning("not every upload was answered");
    QList<Sent> answers;
    for (QNetworkReply* reply : replies) {
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        answers.append({reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                        reply->rawHeader("Retry-After"),
                        body.value(QStringLiteral("data"))
                            .toObject()
                            .value(QStringLiteral("results"))
                            .toArray()});
        reply->deleteLater();
    }
    return answers;
}

} // namespace

class TestBackofficeUploadCrowd : public QObject {
    Q_OBJECT

private slots:
    // Each sale sells one of the simple product: the stock says how many were applied.
    void everyUploadIsAppliedOnceOrRefusedWhole_data() {
        QTest::addColumn<int>("uploads");
        QTest::addColumn<int>("salesEach");
        QTest::addColumn<qint64>("maxWaitMs");
        QTest::addColumn<bool>("someRefused");
        // More than the lane's old queue and workers took (64 and 2): none refused for the
        // queue's depth (the bound on waiting is left wide: PostgreSQL on a busy machine
        // takes more than 10 s for the 6,000 sales).
        QTest::newRow("120 registers of 50 sales") << 120 << 50 << qint64(120000) << false;
        // Large batches go one at a time: those that wait past 50 ms are refused.
        QTest::newRow("large batches past a short bound") << 24 << 500 << qint64(50) << true;
    }

    void everyUploadIsAppliedOnceOrRefusedWhole() {
        QFETCH(int, uploads);
        QFETCH(int, salesEach);
        QFETCH(qint64, maxWaitMs);
        QFETCH(bool, someRefused);
        ServerOptions options = BackOfficeFixture::testOptions();
        options.maxUploadWaitMs = maxWaitMs;
        // A file synced at each commit, as a shop's server keeps it: in memory, uploads
        // are applied faster than they arrive and never wait.
        QTemporaryDir folder;
        if (!postgresForTests())
            options.databasePath = folder.filePath(QStringLiteral("office.sqlite"));
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const QString token = office.signIn();
        constexpr qint64 initialStock = 100000;
        office.server.setStock(office.branch, office.simpleProduct, {}, initialStock);

        QList<QJsonArray> batches;
        for (int u = 0; u < uploads; ++u) {
            QJsonArray sales;
            for (int s = 0; s < salesEach; ++s)
                sales.append(office.sale({SaleLine{office.simpleProduct}}));
            batches.append(sales);
        }
        const QList<Sent> answers = uploadAtOnce(office, token, batches);

        qint64 applied = 0;
        int refused = 0;
        for (const Sent& answer : answers) {
            if (answer.status == 503) {
                QCOMPARE(answer.retryAfter, QByteArray("1"));
                ++refused;
                continue;
            }
            QCOMPARE(answer.status, 200);
            QCOMPARE(answer.results.size(), salesEach);
            for (const QJsonValue& result : answer.results)
                QCOMPARE(result[QStringLiteral("status")].toString(), QStringLiteral("accepted"));
            applied += salesEach;
        }
        QCOMPARE(office.server.stock(office.branch, office.simpleProduct), initialStock - applied);
        QCOMPARE(refused > 0, someRefused);
        QVERIFY(applied > 0);
    }
};

QTEST_MAIN(TestBackofficeUploadCrowd)
#include "test_backoffice_upload_crowd.moc"
