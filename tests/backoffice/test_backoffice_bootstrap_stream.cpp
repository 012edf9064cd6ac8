// A register's bootstrap over a large catalogue: it arrives whole, its first bytes leave
// before the server has read the catalogue to its end, and a client that goes away or
// stops reading gives its worker back.

#include "backoffice_fixture.h"
#include "postgres_databases.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

namespace {

// Enough products for an answer of about 10 MB: far more than the server may hold for one
// answer, and more than the socket buffers between a client and the server. Seeding
// PostgreSQL row by row is slow, and what differs there, the paging, needs only a few pages.
bool smallCatalogue() {
    return postgresForTests();
}
int catalogueSize() {
    return smallCatalogue() ? 3000 : 20000;
}
// A client that reads nothing for this long is cut off.
constexpr int stallLimitMs = 4000;

const QString bootstrapEnd = QStringLiteral("GET /api/v1/pos/bootstrap 200");
const QString bootstrapAbandoned = QStringLiteral("GET /api/v1/pos/bootstrap 0");

} // namespace

class TestBackofficeBootstrapStream : public QObject {
    Q_OBJECT

    LogLines _log;
    std::unique_ptr<BackOfficeFixture> _office;
    QNetworkAccessManager _network;
    QString _token;

    QNetworkRequest bootstrapRequest() const {
        QNetworkRequest request(QUrl(_office->server.baseUrl() + bootstrapPath()));
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + _token.toUtf8());
        return request;
    }
    QString bootstrapPath() const {
        return _office->posPath(QStringLiteral("bootstrap"),
                                QStringLiteral("branchUuid=") + _office->branch);
    }
    // A client that sends the request and then reads only what its small buffer takes.
    std::unique_ptr<QTcpSocket> sluggishClient() const {
        auto socket = std::make_unique<QTcpSocket>();
        socket->setReadBufferSize(16 * 1024);
        socket->connectToHost(QHostAddress::LocalHost, _office->server.port());
        if (!socket->waitForConnected(10000))
            return nullptr;
        socket->write("GET /api/v1" + bootstrapPath().toUtf8() +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + _token.toUtf8() +
                      "\r\n\r\n");
        return socket;
    }
    int logCount(const QString& text) { return int(_log.all().count(text)); }

private slots:
    void initTestCase() {
        ServerOptions options = BackOfficeFixture::testOptions();
        options.idleTimeoutMs = stallLimitMs;
        options.log = _log.sink();
        _office = std::make_unique<BackOfficeFixture>(options);
        QVERIFY2(_office->started(), qPrintable(_office->startError()));
        _office->server.seedProducts(_office->store, catalogueSize());
        _office->server.deleteProduct(_office->simpleProduct);
        _token = _office->signIn();
        QVERIFY(!_token.isEmpty());
    }

    void wholeCatalogueArrivesWhileStillBeingRead() {
        const int endsBefore = logCount(bootstrapEnd);
        QNetworkReply* reply = _network.get(bootstrapRequest());
        reply->setReadBufferSize(64 * 1024);
        QByteArray body;
        bool firstBytesSeen = false;
        bool answerEndedAtFirstBytes = false;
        connect(reply, &QNetworkReply::readyRead, this, [&] {
            if (!std::exchange(firstBytesSeen, true))
                answerEndedAtFirstBytes = logCount(bootstrapEnd) > endsBefore;
            body += reply->readAll();
        });
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(180000));
        body += reply->readAll();
        reply->deleteLater();
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(firstBytesSeen);
        // The server logs the answer once its last byte is written: the client had
        // its first bytes before.
        QVERIFY(!answerEndedAtFirstBytes);

        QJsonParseError error;
        const QJsonObject data =
            QJsonDocument::fromJson(body, &error).object().value(QStringLiteral("data")).toObject();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(data.value(QStringLiteral("branch")).toObject().value(QStringLiteral("uuid")),
                 _office->branch);
        QCOMPARE(data.value(QStringLiteral("register")).toObject().value(QStringLiteral("uuid")),
                 _office->server.registerOf(_office->branch));
        QCOMPARE(data.value(QStringLiteral("cashiers")).toArray().size(), 1);
        QVERIFY(!data.value(QStringLiteral("cursor")).toString().isEmpty());

        // Every product but the deleted one, once each, as the database gives it.
        const QJsonArray products = data.value(QStringLiteral("products")).toArray();
        QCOMPARE(products.size(), catalogueSize() + 1);
        QSet<QString> seen;
        for (const QJsonValue& value : products) {
            const QJsonObject product = value.toObject();
            const QString uuid = product.value(QStringLiteral("uuid")).toString();
            QVERIFY2(!seen.contains(uuid), qPrintable(uuid));
            seen.insert(uuid);
            QCOMPARE(product, _office->server.product(uuid, _office->branch));
        }
        QVERIFY(!seen.contains(_office->simpleProduct));
        QCOMPARE(products.first().toObject().value(QStringLiteral("uuid")),
                 _office->variableProduct);
    }

    void clientsGoneMidAnswerGiveTheirWorkersBack() {
        if (smallCatalogue())
            QSKIP("The answer fits in the socket buffers here; the same code runs on SQLite.");
        // More clients than the server has workers for requests, each going away once
        // its answer has begun: the later ones are served only by workers given back.
        const int clients = QThread::idealThreadCount() + 4;
        const int abandonedBefore = logCount(bootstrapAbandoned);
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < clients; ++i) {
            sockets.push_back(sluggishClient());
            QVERIFY(sockets.back());
        }
        const auto answerBegun = [](const std::unique_ptr<QTcpSocket>& socket) {
            return socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesAvailable() > 0;
        };
        for (int gone = 0; gone < clients;) {
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(sockets.begin(), sockets.end(), answerBegun),
                                     60000);
            for (const auto& socket : sockets)
                if (answerBegun(socket)) {
                    socket->abort();
                    ++gone;
                }
        }
        QTRY_COMPARE_WITH_TIMEOUT(logCount(bootstrapAbandoned), abandonedBefore + clients, 60000);

        QNetworkReply* reply = _network.get(bootstrapRequest());
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(180000));
        reply->deleteLater();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll())
                     .object()
                     .value(QStringLiteral("data"))
                     .toObject()
                     .value(QStringLiteral("products"))
                     .toArray()
                     .size(),
                 catalogueSize() + 1);
    }

    void clientThatStopsReadingIsCutOff() {
        if (smallCatalogue())
            QSKIP("The answer fits in the socket buffers here; the same code runs on SQLite.");
        const int abandonedBefore = logCount(bootstrapAbandoned);
        const std::unique_ptr<QTcpSocket> socket = sluggishClient();
        QVERIFY(socket);
        QTRY_VERIFY_WITH_TIMEOUT(socket->bytesAvailable() > 0, 60000);
        // The client reads no more: once the socket buffers are full the server waits,
        // then gives up on it.
        QTRY_COMPARE_WITH_TIMEOUT(logCount(bootstrapAbandoned), abandonedBefore + 1, 120000);
        QCOMPARE(_office->get(_office->posPath(QStringLiteral("branches")), _token).status, 200);
    }

    // Over TLS, what waits in the socket encrypted counts too: a client that stops
    // reading holds the producer back and is cut off, its answer never taken whole.
    void tlsClientThatStopsReadingHoldsTheProducerBack() {
        if (smallCatalogue())
            QSKIP("The answer fits in the socket buffers here; the same code runs on SQLite.");
        QTemporaryDir folder;
        LogLines log;
        ServerOptions options = BackOfficeFixture::testOptions();
        options.plainHttp = false;
        options.dataFolder = folder.path();
        options.idleTimeoutMs = stallLimitMs;
        options.log = log.sink();
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        office.server.seedProducts(office.store, catalogueSize());
        const QString token = office.signIn();

        QSslSocket socket;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(office.server.caCertificatePath()));
        socket.setSslConfiguration(tls);
        socket.setReadBufferSize(16 * 1024);
        socket.connectToHostEncrypted(QStringLiteral("localhost"), office.server.port());
        QVERIFY(QSignalSpy(&socket, &QSslSocket::encrypted).wait(20000));
        socket.write(
            "GET /api/v1" +
            office
                .posPath(QStringLiteral("bootstrap"), QStringLiteral("branchUuid=") + office.branch)
                .toUtf8() +
            " HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.all().contains(bootstrapAbandoned) || log.all().contains(bootstrapEnd), 120000);
        QVERIFY2(!log.all().contains(bootstrapEnd), qPrintable(log.all()));
    }

    void cleanupTestCase() { _office.reset(); }
};

QTEST_GUILESS_MAIN(TestBackofficeBootstrapStream)
#include "test_backoffice_bootstrap_stream.moc"
