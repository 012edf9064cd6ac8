// Bad requests get a 4xx with a message, never a 500; and the test hooks the
// register's suites rely on do what they promise.

#include "backoffice_fixture.h"
#include "postgres_databases.h"
#include "raw_client.h"

#include "backoffice/database/database.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <vector>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

namespace {

// Small enough that a test can exceed it cheaply. Tests build bodies from this constant and look
// for its value, 65536, in the refusal, so both follow when it changes.
constexpr qint64 bodyLimit = 64 * 1024;

// What a raw client gets once the server closes the connection; the bytes are sent
// as they are and then the client goes silent.
QByteArray rawExchange(quint16 port, const QByteArray& bytes) {
    // Returns everything the server sent during the life of the connection, which lets callers
    // check that nothing came after the first answer. It gives up waiting after 20 seconds.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write(bytes);
    QByteArray received;
    QObject::connect(&socket, &QIODevice::readyRead, [&] { received += socket.readAll(); });
    // The spy is in place before the state is checked. If the connection has already closed, its
    // signal is past and waiting for it would cost the full 20 seconds.
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    if (socket.state() == QAbstractSocket::ConnectedState)
        closed.wait(20000);
    // Picks up bytes that were still in the socket when the wait ended.
    return received + socket.readAll();
}

// Gives an empty string when the answer has no such result, for instance when the request failed
// as a whole, so comparing with "accepted" works without checking the answer first.
QString statusOf(const Answer& answer, int index = 0) {
    return answer.results().at(index).toObject().value(QStringLiteral("status")).toString();
}

} // namespace

// Qt Test calls init() before each test function and each data row, so tests start from a new
// office, a valid token and a stock of 10. Tests that need other server options build a local
// office beside the shared one and leave _office alone.
class TestBackofficeRobustness : public QObject {
    Q_OBJECT

    std::unique_ptr<BackOfficeFixture> _office;
    QString _token;

    // The /test/ routes are called without a token. What a hook sets up acts on later requests to
    // the same office, so the order of calls inside a test matters.
    Answer hook(const QString& name, const QJsonObject& body) {
        return _office->post(QStringLiteral("/test/") + name, body);
    }
    // Asks the server object directly instead of sending a request, so it neither uses up a
    // planned failure nor waits for a delayed answer.
    qint64 simpleStock() const {
        return _office->server.stock(_office->branch, _office->simpleProduct);
    }

private slots:
    void init() {
        ServerOptions options = BackOfficeFixture::testOptions();
        options.maxBodyBytes = bodyLimit;
        _office = std::make_unique<BackOfficeFixture>(options);
        QVERIFY2(_office->started(), qPrintable(_office->startError()));
        _token = _office->signIn();
        // The stock figures expected by the tests count from this 10: one sale of one unit leaves
        // 9.
        _office->server.setStock(_office->branch, _office->simpleProduct, {}, 10);
    }

    void badRequestsAreRefusedWithAMessage_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path"); // "<pos>/route" stands for a /pos/ route of the store
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray post = QByteArrayLiteral("POST");
        const QString login = QStringLiteral("/auth/login");
        // A placeholder, because Qt Test runs this function before init() has built the office for
        // a row, so the store's uuid cannot be written here. The test fills it in.
        const QString operations = QStringLiteral("<pos>/operations");
        QTest::newRow("malformed JSON") << post << login << QByteArray("{\"email\":") << 400;
        QTest::newRow("empty body") << post << login << QByteArray() << 400;
        QTest::newRow("array body") << post << login << QByteArray("[]") << 400;
        QTest::newRow("e-mail not text")
            << post << login << QByteArray(R"({"email":1,"password":"x"})") << 400;
        QTest::newRow("refresh token not text") << post << QStringLiteral("/auth/refresh")
                                                << QByteArray(R"({"refreshToken":7})") << 400;
        QTest::newRow("operations malformed") << post << operations << QByteArray("{[") << 400;
        QTest::newRow("operations missing") << post << operations << QByteArray("{}") << 400;
        QTest::newRow("operations not a list")
            << post << operations << QByteArray(R"({"operations":{}})") << 400;
        QTest::newRow("unknown route")
            << QByteArrayLiteral("GET") << QStringLiteral("/pos/sales") << QByteArray() << 404;
        QTest::newRow("outside the API")
            << QByteArrayLiteral("GET") << QStringLiteral("/../../x") << QByteArray() << 404;
        // The path exists but not for GET, so the answer is 405, where an unknown path gets 404.
        QTest::newRow("wrong method") << QByteArrayLiteral("GET") << login << QByteArray() << 405;
        QTest::newRow("DELETE operations")
            << QByteArrayLiteral("DELETE") << operations << QByteArray() << 405;
        // One byte past the limit. A body of spaces is not JSON either and would earn a 400, so
        // the 413 shows that the size is judged before the content.
        QTest::newRow("body past the limit")
            << post << operations << QByteArray(bodyLimit + 1, ' ') << 413;
        // The JSON is well formed and only the value in it is refused, hence 422 rather than 400.
        QTest::newRow("test hook with a bad status")
            << post << QStringLiteral("/test/fail-next")
            << QByteArray(R"({"count":1,"status":299})") << 422;
    }

    void badRequestsAreRefusedWithAMessage() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        path.replace(QStringLiteral("<pos>/"), QStringLiteral("/pos/"));
        // Also catches /pos/sales, which is written without the placeholder. "<pos>/operations"
        // becomes "/pos/operations?storeUuid=" followed by the store of this row's office.
        if (path.startsWith(u"/pos/"))
            path += QStringLiteral("?storeUuid=") + _office->store;
        // The token goes with every row, so a refusal comes from the fault in the request and not
        // from a missing sign-in.
        const Answer answer = _office->call(method, path, body, "Bearer " + _token.toUtf8());
        QCOMPARE(answer.status, status);
        QVERIFY(!answer.message().isEmpty());
        // Still serving.
        QCOMPARE(_office->get(_office->posPath(QStringLiteral("branches")), _token).status, 200);
    }

    void uploadsAreBoundedInOperations_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("status");
        // The two rows sit on either side of the bound: 1000 operations pass, 1001 do not.
        QTest::newRow("at the limit") << 1000 << 200;
        QTest::newRow("past the limit") << 1001 << 413;
    }

    // Operations without a uuid: cheap to refuse, so only the count matters.
    void uploadsAreBoundedInOperations() {
        QFETCH(int, count);
        QFETCH(int, status);
        ServerOptions options = BackOfficeFixture::testOptions();
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        QJsonArray operations;
        for (int i = 0; i < count; ++i)
            operations.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("sale")}});
        const Answer answer = office.upload(operations, office.signIn());
        QCOMPARE(answer.status, status);
        // A body with too many bytes gets 413 as well, so the message must name the 1000
        // operations to show which bound was hit.
        if (status == 413)
            QVERIFY2(answer.message().contains(QStringLiteral("1000")),
                     qPrintable(answer.message()));
        else
            QCOMPARE(answer.results().size(), count);
    }

    void connectionsThatNeverFinishAreClosed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("answer"); // the start of what comes back
        QTest::newRow("headers never ended")
            << QByteArray("POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\n")
            << QByteArray("HTTP/1.1 408");
        QTest::newRow("body shorter than announced")
            << QByteArray("POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\n"
                          "Content-Length: 100\r\n\r\n{\"email\":")
            << QByteArray("HTTP/1.1 408");
        // There is no request to answer here, so the row asks for no particular bytes and the test
        // skips the check for a message.
        QTest::newRow("nothing at all") << QByteArray() << QByteArray();
        // The body's length is not announced, and the server answers 411 instead of reading the
        // chunks.
        QTest::newRow("chunked body")
            << QByteArray("POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n")
            << QByteArray("HTTP/1.1 411");
        // None of the announced body is sent, so the 413 has to come from the Content-Length
        // header alone.
        QTest::newRow("body past the limit, announced")
            << QByteArray("POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\n"
                          "Content-Length: 999999999\r\n\r\n")
            << QByteArray("HTTP/1.1 413");
    }

    void connectionsThatNeverFinishAreClosed() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, answer);
        ServerOptions options = BackOfficeFixture::testOptions();
        // Both timeouts are cut to 300 ms so that the server closes these connections long before
        // rawExchange() stops waiting at 20 seconds.
        options.requestTimeoutMs = 300;
        options.idleTimeoutMs = 300;
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const QByteArray received = rawExchange(office.server.port(), bytes);
        QVERIFY2(received.startsWith(answer), received.constData());
        if (!answer.isEmpty())
            QVERIFY(received.contains("\"message\""));
        // The server goes on serving.
        QCOMPARE(office.login(office.email, office.password).status, 200);
    }

    void aRequestGetsOneAnswerWhateverItsLineEndings_data() {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("bare LF") << QByteArray("\n");
    }

    // On a connection kept open, the one answer, then a silent close when idle: never a
    // 408 for a request already answered.
    void aRequestGetsOneAnswerWhateverItsLineEndings() {
        QFETCH(QByteArray, lineEnd);
        ServerOptions options = BackOfficeFixture::testOptions();
        // The request timeout is kept shorter than the idle one on purpose. The answered
        // connection stays open for 600 ms, so a request timer left running after the answer would
        // fire at 300 ms and add a 408 that the count below would catch.
        options.requestTimeoutMs = 300;
        options.idleTimeoutMs = 600;
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const QByteArray body = R"({"email":"x@example.dz","password":"x"})";
        // The same line ending is used throughout, including the blank line that ends the headers;
        // with a bare LF that blank line is just "\n\n".
        const QByteArray request = "POST /api/v1/auth/login HTTP/1.1" + lineEnd + "Host: x" +
                                   lineEnd + "Content-Type: application/json" + lineEnd +
                                   "Content-Length: " + QByteArray::number(body.size()) + lineEnd +
                                   lineEnd + body;
        const QByteArray received = rawExchange(office.server.port(), request);
        // A 401 means that the headers and the whole JSON body were understood and the account was
        // then refused. A request misread at its line endings would not get that far.
        QVERIFY2(received.startsWith("HTTP/1.1 401"), received.constData());
        // The received bytes cover the connection up to its close, so a second status line
        // anywhere in them would be a second answer.
        QCOMPARE(received.count("HTTP/1.1 "), 1);
    }

    // Over TLS, clients still sending a body past the limit all read the 413 and its
    // message, rather than a connection cut under them.
    void clientsSendingTooMuchReadTheRefusal() {
        // Declared before the office so that it is destroyed after it: the server works in this
        // folder for as long as it runs.
        QTemporaryDir folder;
        ServerOptions options = BackOfficeFixture::testOptions();
        options.plainHttp = false;
        options.dataFolder = folder.path();
        options.maxBodyBytes = bodyLimit;
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the system's authorities with the server's own, without which the client would
        // reject its certificate and no request would be sent.
        tls.setCaCertificates(QSslCertificate::fromPath(office.server.caCertificatePath()));

        QNetworkAccessManager network;
        // 4 MiB is 64 times the limit, so the clients still have most of their body to send when
        // the refusal is due.
        const QByteArray body(4 * 1024 * 1024, ' ');
        QList<QNetworkReply*> replies;
        for (int client = 0; client < 10; ++client) {
            QNetworkRequest request(QUrl(office.server.baseUrl() + QStringLiteral("/auth/login")));
            request.setSslConfiguration(tls);
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/json"));
            replies.append(network.post(request, body));
        }
        for (QNetworkReply* reply : replies) {
            if (!reply->isFinished())
                QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(30000));
            // A connection cut before the answer was read would leave no status, which reads as 0
            // here.
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 413);
            const QString message = QJsonDocument::fromJson(reply->readAll())
                                        .object()
                                        .value(QStringLiteral("message"))
                                        .toString();
            // The message has to name the limit, 65536, so it must be the server's own refusal
            // that reached the client.
            QVERIFY2(message.contains(QString::number(bodyLimit)), qPrintable(message));
            reply->deleteLater();
        }
    }

    void idleConnectionsBeforeTheHandshakeKeepNobodyOut_data() {
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<int>("dropped"); // the oldest, to make room for newcomers
        // The expected drops fit bounds of 128 waiting connections in total and 8 per address.
        // These 100, at 4 per address, stay under both, and so does the new client, so nobody is
        // dropped.
        QTest::newRow("100 from 25 addresses") << 25 << 4 << 0;
        // 12 to make room for the last of them, one more for the new client.
        QTest::newRow("140 from 35 addresses, past the total") << 35 << 4 << 13;
        // Here the bound per address decides: 12 - 8 = 4 are dropped. The total is far from
        // reached, so the new client costs no further place.
        QTest::newRow("12 from one address") << 1 << 12 << 4;
        // Alone on their addresses like the new client; it starts its handshake at once.
        QTest::newRow("130 from 130 addresses") << 130 << 1 << 3;
    }

    // Clients that connect and say nothing, not even a TLS hello: a new client is still
    // served at once, and they are let go only to make room under the bounds.
    void idleConnectionsBeforeTheHandshakeKeepNobodyOut() {
        QFETCH(int, addresses);
        QFETCH(int, perAddress);
        QFETCH(int, dropped);
        QTemporaryDir folder;
        ServerOptions options = BackOfficeFixture::testOptions();
        options.plainHttp = false;
        options.dataFolder = folder.path();
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        // Owns the sockets until the end of the test; destroying one would close it and look like
        // a drop by the server.
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int address = 0; address < addresses; ++address)
            for (int i = 0; i < perAddress; ++i) {
                idle.push_back(
                    connectFrom(QHostAddress(QStringLiteral("127.0.3.%1").arg(address + 1)),
                                office.server.port()));
                QVERIFY(idle.back());
            }
        const auto stillConnected = [&idle] {
            return std::count_if(idle.begin(), idle.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        };
        // Has to come before the count, because it is this newcomer that pushes out the last
        // connection in the rows past the total.
        QCOMPARE(office.login(office.email, office.password).status, 200);
        // Retried, since a socket learns that the server closed it only while the event loop runs.
        // With 140 connections and 13 dropped, 127 must remain.
        QTRY_COMPARE(stillConnected(), qsizetype(idle.size()) - dropped);
        // An address gives way with its oldest.
        if (addresses == 1)
            for (size_t i = 0; i < idle.size(); ++i)
                QCOMPARE(idle[i]->state() == QAbstractSocket::ConnectedState, int(i) >= dropped);
    }

    // Large bodies arriving slowly hold at most their bound in the server: past it, the
    // next large one is refused at once, while small requests go on; room comes back as
    // senders go.
    void largeBodiesInFlightAreBoundedTogether() {
        ServerOptions options = BackOfficeFixture::testOptions();
        // Room for one body of 600 KiB but not for two, which would need 1200 of the 1024 KiB.
        options.maxBodyBytesInFlight = 1024 * 1024;
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const quint16 port = office.server.port();
        const QByteArray largeBody(600 * 1024, ' ');
        // Sends a request without its last 100 KiB, so the server is left holding a body that is
        // still arriving. Each client has its own address, which keeps bounds per address out of
        // the matter.
        const auto startLarge = [&](int client) {
            std::unique_ptr<QTcpSocket> socket =
                connectFrom(QHostAddress(QStringLiteral("127.0.4.%1").arg(client)), port);
            if (socket)
                socket->write(postRequest("/api/v1/auth/login", largeBody).chopped(100 * 1024));
            return socket;
        };
        const std::unique_ptr<QTcpSocket> first = startLarge(1);
        // Waits until the first client's bytes have left the socket's buffer, so that its request
        // is under way before the second one asks for room.
        QTRY_VERIFY(first->bytesToWrite() == 0);
        const std::unique_ptr<QTcpSocket> second = startLarge(2);
        // The 1000 KiB actually sent by the two would fit under the bound; their full 1200 KiB
        // would not. The refusal also arrives while the second body is still incomplete.
        QCOMPARE(answerStatus(*second), 503);
        QVERIFY(loginFrom(QHostAddress(QStringLiteral("127.0.4.3")), port, office.email,
                          office.password) == 200);

        // Leaving with its body unfinished must give back the room the first client held, or the
        // third would get a 503 too.
        first->disconnectFromHost();
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
        const std::unique_ptr<QTcpSocket> third = startLarge(4);
        // Supplies the missing 100 KiB. The 400 that follows means the body was taken in whole and
        // then failed as JSON, being nothing but spaces.
        third->write(largeBody.right(100 * 1024));
        QCOMPARE(answerStatus(*third), 400);
    }

    void theDatabaseFileIsForItsOwnerOnly() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("office.sqlite"));
        // Started directly on a file path, because the permissions of SQLite files are what is
        // checked and the fixture may be running on PostgreSQL.
        BackOfficeServer server;
        QString error;
        QVERIFY2(server.start(ServerOptions::inProcess(path), &error), qPrintable(error));
        // A write, so that the write-ahead file exists when the loop looks for it.
        QVERIFY(!server
                     .createUser(QStringLiteral("a@example.dz"), QStringLiteral("pw"),
                                 QStringLiteral("A"))
                     .isEmpty());
        // Recent changes sit in the -wal file before they reach the main one, so it needs the same
        // protection.
        for (const QString& file : {path, path + QStringLiteral("-wal")}) {
            const QFile::Permissions permissions = QFileInfo(file).permissions();
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            QVERIFY(permissions.testFlag(QFile::ReadOwner));
            QVERIFY2(!(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                      QFile::WriteOther)),
                     qPrintable(file));
        }
    }

    void requestsAndRefusedSignInsAreLoggedWithoutSecrets() {
        // Declared before the office so that it outlives the server that writes to it.
        LogLines log;
        ServerOptions options = BackOfficeFixture::testOptions();
        options.log = log.sink();
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        // A distinctive text, so finding it in the log can only mean that the password typed was
        // written there.
        const QString wrongPassword = QStringLiteral("mot-de-passe-errone-4821");
        QCOMPARE(office.login(office.email, wrongPassword).status, 401);
        const Answer signedIn = office.login(office.email, office.password);
        const QString token = signedIn.data().value(QStringLiteral("accessToken")).toString();
        QCOMPARE(office.get(office.posPath(QStringLiteral("branches")), token).status, 200);
        office.post(QStringLiteral("/auth/refresh"),
                    {{QStringLiteral("refreshToken"),
                      signedIn.data().value(QStringLiteral("refreshToken")).toString()}});

        // A line may be written after the client has its answer. The refresh is the last request
        // made, so its line is awaited before the log is read for the others.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.all().contains(QStringLiteral("POST /api/v1/auth/refresh 200")), 10000);
        const QString all = log.all();
        QVERIFY2(all.contains(QStringLiteral("POST /api/v1/auth/login 401")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("GET /api/v1/pos/branches 200")), qPrintable(all));
        // This account exists and its address is logged in full; names that match no account are
        // masked, as a later test checks.
        QVERIFY2(all.contains(QStringLiteral("sign-in refused for ") + office.email),
                 qPrintable(all));
        // The store's uuid is on the list because it travels in the query string: the lines must
        // show the path without it, as in "GET /api/v1/pos/branches 200".
        for (const QString& secret :
             {wrongPassword, office.password, token,
              signedIn.data().value(QStringLiteral("refreshToken")).toString(), office.store})
            QVERIFY2(!all.contains(secret), qPrintable(secret));
    }

    void messagesComeInTheLanguageAsked_data() {
        QTest::addColumn<QByteArray>("acceptLanguage"); // empty: no header
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<QString>("unknownProduct");
        const QString fr = QStringLiteral("Identifiants invalides.");
        const QString ar = QStringLiteral("بيانات الدخول غير صحيحة.");
        const QString en = QStringLiteral("Invalid credentials.");
        const QString frProduct = QStringLiteral("Produit inconnu");
        const QString arProduct = QStringLiteral("منتج غير معروف");
        const QString enProduct = QStringLiteral("Unknown product");
        QTest::newRow("none") << QByteArray() << fr << frProduct;
        QTest::newRow("ar") << QByteArray("ar") << ar << arProduct;
        // The regional tag en-GB is served with English.
        QTest::newRow("en-GB then en") << QByteArray("en-GB,en;q=0.9") << en << enProduct;
        QTest::newRow("an unknown one first") << QByteArray("de, ar;q=0.5") << ar << arProduct;
        QTest::newRow("only unknown ones") << QByteArray("es, de") << fr << frProduct;
        // A weight of 0 rules a language out, so Arabic wins with just 0.1.
        QTest::newRow("English refused") << QByteArray("en;q=0, ar;q=0.1") << ar << arProduct;
        // The weight decides, not the position: English at 0.8 goes before French at 0.2.
        QTest::newRow("by weight") << QByteArray("fr;q=0.2, en;q=0.8") << en << enProduct;
    }

    // The register sends its language; French when it sends none of these.
    void messagesComeInTheLanguageAsked() {
        QFETCH(QByteArray, acceptLanguage);
        QFETCH(QString, signIn);
        QFETCH(QString, unknownProduct);
        // Written by hand over a raw socket because QNetworkAccessManager adds an Accept-Language
        // of its own when none is set, and the row without a header would then test something
        // else.
        const QByteArray header =
            acceptLanguage.isEmpty() ? QByteArray() : "Accept-Language: " + acceptLanguage + "\r\n";
        const auto messageOf = [this](const QByteArray& request) {
            const std::unique_ptr<QTcpSocket> socket =
                connectFrom(QHostAddress::LocalHost, _office->server.port());
            socket->write(request);
            const QByteArray answer = readAnswer(*socket);
            // The JSON starts after the blank line that ends the headers, hence the 4 bytes of
            // "\r\n\r\n" that are skipped.
            return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
        };
        const QByteArray login =
            R"({"email":"caissier@example.dz","password":"pas-le-bon-mot-de-passe"})";
        // Two messages are checked because they take different routes: this one is the message of
        // a refused request, the next belongs to one operation inside an upload that was answered.
        QCOMPARE(messageOf(postRequest("/api/v1/auth/login", login, header))
                     .value(QStringLiteral("message"))
                     .toString(),
                 signIn);

        // The JSON classes hand out copies, so changing the product deep inside the sale means
        // putting each level back into the one above: item, items, payload, then sale.
        QJsonObject sale = _office->sale({{_office->simpleProduct}});
        QJsonObject payload = sale.value(QStringLiteral("payload")).toObject();
        QJsonArray items = payload.value(QStringLiteral("items")).toArray();
        QJsonObject item = items.at(0).toObject();
        item.insert(QStringLiteral("productUuid"),
                    QUuid::createUuid().toString(QUuid::WithoutBraces));
        items.replace(0, item);
        payload.insert(QStringLiteral("items"), items);
        sale.insert(QStringLiteral("payload"), payload);
        const QByteArray upload =
            QJsonDocument(QJsonObject{{QStringLiteral("operations"), QJsonArray{sale}}}).toJson();
        const QString message =
            messageOf(
                postRequest("/api/v1" + _office->posPath(QStringLiteral("operations")).toUtf8(),
                            upload, header + "Authorization: Bearer " + _token.toUtf8() + "\r\n"))
                .value(QStringLiteral("data"))
                .toObject()
                .value(QStringLiteral("results"))
                .toArray()
                .at(0)
                .toObject()
                .value(QStringLiteral("message"))
                .toString();
        QVERIFY2(message.contains(unknownProduct), qPrintable(message));
    }

    void whatWasTypedForAnUnknownAccountIsLoggedMasked_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("logged");
        QTest::newRow("a password in the e-mail field")
            << QStringLiteral("pw12345678") << QStringLiteral("an unknown account (not an e-mail)");
        // An at sign is not enough to pass for an e-mail, so the text is withheld entirely rather
        // than masked.
        QTest::newRow("a password with an at sign")
            << QStringLiteral("p@ssw0rd") << QStringLiteral("an unknown account (not an e-mail)");
        // The first letter and the domain stay, enough to recognise a mistyped address without
        // recording it.
        QTest::newRow("an unknown e-mail")
            << QStringLiteral("inconnu@example.dz") << QStringLiteral("unknown i***@example.dz");
    }

    void whatWasTypedForAnUnknownAccountIsLoggedMasked() {
        QFETCH(QString, typed);
        QFETCH(QString, logged);
        LogLines log;
        ServerOptions options = BackOfficeFixture::testOptions();
        options.log = log.sink();
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        QCOMPARE(office.login(typed, office.password).status, 401);
        QTRY_VERIFY(log.all().contains(QStringLiteral("sign-in refused for ")));
        const QString all = log.all();
        QVERIFY2(all.contains(QStringLiteral("sign-in refused for ") + logged), qPrintable(all));
        // The whole text typed must be absent in the three rows, the masked e-mail included.
        QVERIFY2(!all.contains(typed), qPrintable(all));
    }

    void testHooksAreAbsentWithoutTheirRoutes() {
        ServerOptions options = BackOfficeFixture::testOptions();
        // Without the extra routes the server has no /test/ paths. The request below has a count
        // and a status that the hook accepts elsewhere, so the 404 is due to the missing route.
        options.extraRoutes = {};
        BackOfficeFixture production(options);
        QVERIFY2(production.started(), qPrintable(production.startError()));
        const Answer answer =
            production.post(QStringLiteral("/test/fail-next"),
                            {{QStringLiteral("count"), 1}, {QStringLiteral("status"), 503}});
        QCOMPARE(answer.status, 404);
        // The failure asked for above must not have been planned either: the next request is
        // served normally.
        QCOMPARE(production.login(production.email, production.password).status, 200);
    }

    void failNextAnswersTheStatusAndDoesNothing() {
        // Plans exactly two failures, which the loop uses up; the third upload is then treated
        // normally.
        QCOMPARE(hook(QStringLiteral("fail-next"),
                      {{QStringLiteral("count"), 2}, {QStringLiteral("status"), 503}})
                     .status,
                 200);
        // The same sale, with the same uuid, is sent three times. Had a failed attempt stored it,
        // the last answer would say "duplicate" instead of "accepted".
        const QJsonObject sale = _office->sale({{_office->simpleProduct}});
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Answer failed = _office->upload({sale}, _token);
            QCOMPARE(failed.status, 503);
            QVERIFY(!failed.message().isEmpty());
            QCOMPARE(simpleStock(), 10);
        }
        const Answer answer = _office->upload({sale}, _token);
        QCOMPARE(statusOf(answer), QStringLiteral("accepted"));
        QCOMPARE(simpleStock(), 9);
    }

    // QNetworkAccessManager itself resends a request whose connection closed before any
    // answer, so the exchange ends either in an error or in "duplicate"; the answer that
    // said "accepted" is the one that was dropped.
    void aDroppedAnswerLeavesTheOperationRecordedOnce() {
        QCOMPARE(hook(QStringLiteral("drop-after-commit"), {{QStringLiteral("count"), 1}}).status,
                 200);
        const QJsonObject sale = _office->sale({{_office->simpleProduct, {}, 2, 100}});
        const Answer dropped = _office->upload({sale}, _token);
        QVERIFY(statusOf(dropped) != QStringLiteral("accepted"));
        // Asked of the server directly, since the client was not told whether its sale was stored.
        QCOMPARE(
            _office->server.recordedOperationCount(sale.value(QStringLiteral("uuid")).toString()),
            1);

        // Sends the sale as a register that got no answer would. The stock goes from 10 to 8 for
        // its two units; taking it a second time would leave 6.
        const Answer resent = _office->upload({sale}, _token);
        QCOMPARE(statusOf(resent), QStringLiteral("duplicate"));
        QCOMPARE(simpleStock(), 8);
    }

    void aDelayedAnswerComesAfterTheWorkIsDone() {
        QCOMPARE(hook(QStringLiteral("delay"), {{QStringLiteral("milliseconds"), 60000}}).status,
                 200);
        const QJsonObject sale = _office->sale({{_office->simpleProduct}});
        // The last argument makes the client give up after 300 ms, long before the 60 second delay
        // ends, so it sees no answer and the status is 0.
        const Answer late = _office->call(
            QByteArrayLiteral("POST"), _office->posPath(QStringLiteral("operations")),
            QJsonDocument(QJsonObject{{QStringLiteral("operations"), QJsonArray{sale}}}).toJson(),
            "Bearer " + _token.toUtf8(), 300);
        QCOMPARE(late.status, 0);
        // The stock has already moved while the answer is still held back, so a client's timeout
        // does not mean that its sale was lost.
        QCOMPARE(simpleStock(), 9);

        // Must be reset before the next upload, which would otherwise be held for a minute as
        // well.
        QCOMPARE(hook(QStringLiteral("delay"), {{QStringLiteral("milliseconds"), 0}}).status, 200);
        QCOMPARE(statusOf(_office->upload({sale}, _token)), QStringLiteral("duplicate"));
    }

    // PostgreSQL restarted, or an administrator ended the server's connections: each lane
    // of requests is served again on new connections, without restarting the server.
    void requestsAreServedAgainOnceTheDatabaseEndsItsConnections() {
        if (_office->postgresDatabase().isEmpty())
            QSKIP("PostgreSQL only: a SQLite file has no server to end its connections");
        const QString branches = _office->posPath(QStringLiteral("branches"));
        // A read and an upload before the cut show that both work, and make the server use the
        // connections that are about to be ended.
        QCOMPARE(_office->get(branches, _token).status, 200);
        QCOMPARE(statusOf(_office->upload({_office->sale({{_office->simpleProduct}})}, _token)),
                 QStringLiteral("accepted"));
        // Requires at least three ended connections, so that the requests below face the loss on
        // more than a single one.
        QVERIFY(endPostgresConnections(_office->postgresDatabase()) >= 3);

        QNetworkAccessManager network;
        // Declared after the network manager so that it is deleted first; the manager deletes the
        // replies it still owns, and this one would otherwise be deleted twice.
        std::unique_ptr<QNetworkReply> health(
            network.get(QNetworkRequest(QUrl(_office->origin() + QStringLiteral("/health")))));
        QSignalSpy(health.get(), &QNetworkReply::finished).wait(20000);
        QCOMPARE(health->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(_office->get(branches, _token).status, 200);
        // Signing in has to work again too, and the new token then carries the second sale.
        const QString token = _office->signIn();
        QVERIFY(!token.isEmpty());
        QCOMPARE(statusOf(_office->upload({_office->sale({{_office->simpleProduct}})}, token)),
                 QStringLiteral("accepted"));
        // One unit sold before the cut and one after it: 10 - 2 = 8. Neither is lost or counted
        // twice.
        QCOMPARE(simpleStock(), 8);
    }

    // The statement that finds its connection gone runs again on a new one when it changes
    // nothing; a write, alone or in a transaction, fails instead of being sent twice, and
    // the next one goes through.
    void aLostDatabaseConnectionIsReplacedAndOnlyReadsRunAgain() {
        if (_office->postgresDatabase().isEmpty())
            QSKIP("PostgreSQL only: a SQLite file has no server to end its connections");
        const QString uri = newPostgresDatabase();
        QVERIFY(!uri.isEmpty());
        // Declared before the Database object, so the connection is closed before the database is
        // dropped. It also runs when a check fails, because those return from the function early.
        const auto dropped = qScopeGuard([&uri] { dropPostgresDatabase(uri); });
        Database database;
        QString problem;
        QVERIFY2(database.open(uri, &problem), qPrintable(problem));
        database.execute(
            QStringLiteral("CREATE TABLE notes (id BIGSERIAL PRIMARY KEY, note TEXT)"));
        const auto notes = [&database] {
            // A query that yields no value becomes -1, which cannot pass for one of the counts
            // expected below.
            return database.integer(QStringLiteral("SELECT count(*) FROM notes")).value_or(-1);
        };
        const auto write = [&database](const QString& note) {
            database.change(QStringLiteral("INSERT INTO notes (note) VALUES (?)"), {note});
        };

        // Exactly one, because a Database holds a single connection. The count that follows is the
        // first statement to meet the loss, and as a read it is run again.
        QCOMPARE(endPostgresConnections(uri), 1);
        QCOMPARE(notes(), 0);

        QCOMPARE(endPostgresConnections(uri), 1);
        // The client cannot tell whether a write on a lost connection took effect, so it gets an
        // exception rather than a silent second attempt. The count of 1 below is the next note
        // alone.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, write(QStringLiteral("sent on a lost connection")));
        write(QStringLiteral("alone"));
        QCOMPARE(notes(), 1);

        {
            Database::Transaction transaction(database);
            write(QStringLiteral("in a transaction that loses its connection"));
            QCOMPARE(endPostgresConnections(uri), 1);
            // The connection goes after the insert and before the commit, so the note is gone with
            // it. Committing on a new connection would report success for nothing, hence the
            // exception.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, transaction.commit());
        }
        // Still 1, the note written alone. This read also brings up a new connection, which is the
        // one that the next line ends.
        QCOMPARE(notes(), 1);
        QCOMPARE(endPostgresConnections(uri), 1);
        {
            // Here the loss comes before the transaction begins. Nothing has been written yet, so
            // it can begin on a new connection, and its note is the second one counted below.
            Database::Transaction transaction(database);
            write(QStringLiteral("in a transaction begun on a lost connection"));
            transaction.commit();
        }
        QCOMPARE(notes(), 2);
    }

    void expiredAccessTokensCanBeRefreshed() {
        const Answer signedIn = _office->login(_office->email, _office->password);
        const QString access = signedIn.data().value(QStringLiteral("accessToken")).toString();
        // Ends the life of the access tokens at once, so the test need not wait for them to run
        // out. The refresh token obtained in the same sign-in must survive it.
        QCOMPARE(hook(QStringLiteral("expire-access-tokens"), {}).status, 200);
        QCOMPARE(_office->get(_office->posPath(QStringLiteral("branches")), access).status, 401);

        // The refresh is sent without an access token, since the one at hand has expired; the
        // refresh token in the body is enough.
        const Answer refreshed =
            _office->post(QStringLiteral("/auth/refresh"),
                          {{QStringLiteral("refreshToken"),
                            signedIn.data().value(QStringLiteral("refreshToken")).toString()}});
        QCOMPARE(refreshed.status, 200);
        const QString renewed = refreshed.data().value(QStringLiteral("accessToken")).toString();
        // The same request that was refused with the old token now passes, so the renewed token is
        // not caught by the earlier expiry.
        QCOMPARE(_office->get(_office->posPath(QStringLiteral("branches")), renewed).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestBackofficeRobustness)
#include "test_backoffice_robustness.moc"
