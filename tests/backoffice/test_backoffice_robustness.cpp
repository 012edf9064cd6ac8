// Bad requests get a 4xx with a message, never a 500; and the test hooks the
// register's suites rely on do what they promise.

#include "backoffice_fixture.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

namespace {

constexpr qint64 bodyLimit = 64 * 1024;

QString statusOf(const Answer& answer, int index = 0) {
    return answer.results().at(index).toObject().value(QStringLiteral("status")).toString();
}

} // namespace

class TestBackofficeRobustness : public QObject {
    Q_OBJECT

    std::unique_ptr<BackOfficeFixture> _office;
    QString _token;

    Answer hook(const QString& name, const QJsonObject& body) {
        return _office->post(QStringLiteral("/test/") + name, body);
    }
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
        _office->server.setStock(_office->branch, _office->simpleProduct, {}, 10);
    }

    void badRequestsAreRefusedWithAMessage_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path"); // "<pos>/route" stands for a /pos/ route of the store
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray post = QByteArrayLiteral("POST");
        const QString login = QStringLiteral("/auth/login");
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
        QTest::newRow("wrong method") << QByteArrayLiteral("GET") << login << QByteArray() << 405;
        QTest::newRow("DELETE operations")
            << QByteArrayLiteral("DELETE") << operations << QByteArray() << 405;
        QTest::newRow("body past the limit")
            << post << operations << QByteArray(bodyLimit + 1, ' ') << 413;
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
        if (path.startsWith(u"/pos/"))
            path += QStringLiteral("?storeUuid=") + _office->store;
        const Answer answer = _office->call(method, path, body, "Bearer " + _token.toUtf8());
        QCOMPARE(answer.status, status);
        QVERIFY(!answer.message().isEmpty());
        // Still serving.
        QCOMPARE(_office->get(_office->posPath(QStringLiteral("branches")), _token).status, 200);
    }

    void testHooksAreAbsentUnlessEnabled() {
        ServerOptions options = BackOfficeFixture::testOptions();
        options.testHooks = false;
        BackOfficeFixture production(options);
        QVERIFY2(production.started(), qPrintable(production.startError()));
        const Answer answer =
            production.post(QStringLiteral("/test/fail-next"),
                            {{QStringLiteral("count"), 1}, {QStringLiteral("status"), 503}});
        QCOMPARE(answer.status, 404);
        QCOMPARE(production.login(production.email, production.password).status, 200);
    }

    void failNextAnswersTheStatusAndDoesNothing() {
        QCOMPARE(hook(QStringLiteral("fail-next"),
                      {{QStringLiteral("count"), 2}, {QStringLiteral("status"), 503}})
                     .status,
                 200);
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
        QCOMPARE(
            _office->server.recordedOperationCount(sale.value(QStringLiteral("uuid")).toString()),
            1);

        const Answer resent = _office->upload({sale}, _token);
        QCOMPARE(statusOf(resent), QStringLiteral("duplicate"));
        QCOMPARE(simpleStock(), 8);
    }

    void aDelayedAnswerComesAfterTheWorkIsDone() {
        QCOMPARE(hook(QStringLiteral("delay"), {{QStringLiteral("milliseconds"), 60000}}).status,
                 200);
        const QJsonObject sale = _office->sale({{_office->simpleProduct}});
        const Answer late = _office->call(
            QByteArrayLiteral("POST"), _office->posPath(QStringLiteral("operations")),
            QJsonDocument(QJsonObject{{QStringLiteral("operations"), QJsonArray{sale}}}).toJson(),
            "Bearer " + _token.toUtf8(), 300);
        QCOMPARE(late.status, 0);
        QCOMPARE(simpleStock(), 9);

        QCOMPARE(hook(QStringLiteral("delay"), {{QStringLiteral("milliseconds"), 0}}).status, 200);
        QCOMPARE(statusOf(_office->upload({sale}, _token)), QStringLiteral("duplicate"));
    }

    void expiredAccessTokensCanBeRefreshed() {
        const Answer signedIn = _office->login(_office->email, _office->password);
        const QString access = signedIn.data().value(QStringLiteral("accessToken")).toString();
        QCOMPARE(hook(QStringLiteral("expire-access-tokens"), {}).status, 200);
        QCOMPARE(_office->get(_office->posPath(QStringLiteral("branches")), access).status, 401);

        const Answer refreshed =
            _office->post(QStringLiteral("/auth/refresh"),
                          {{QStringLiteral("refreshToken"),
                            signedIn.data().value(QStringLiteral("refreshToken")).toString()}});
        QCOMPARE(refreshed.status, 200);
        const QString renewed = refreshed.data().value(QStringLiteral("accessToken")).toString();
        QCOMPARE(_office->get(_office->posPath(QStringLiteral("branches")), renewed).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestBackofficeRobustness)
#include "test_backoffice_robustness.moc"
