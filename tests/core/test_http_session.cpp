/*
 * Runs the repository against a scripted HTTP server and in-memory stores to pin down how a
 * signed-in session behaves. A request carries the stored access token; a 401 leads to one renewal
 * with the refresh token, then to a single retry, and if that does not help the caller gets the
 * first 401. The fixture starts with the tokens "old" and "r1", and a script that returns no
 * answer holds the request until the test releases it, which lets a test act while a renewal is
 * under way. Further tests cover what login, logout and the offline PIN write or leave in the two
 * stores, and the timeouts.
 */
#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"
#include "support/scripted_server.h"

#include "core/http_client.h"
#include "core/http_error.h"
#include "core/pos_repository.h"
#include "core/store_keys.h"
#include "core/wait_for.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// Gives tests the repository's own way of sending a request.
class RepositoryProbe : public PosRepository {
public:
    using PosRepository::PosRepository;
    // Hands back the task of _send itself, so the headers, the renewal and the retry seen by the
    // tests are the repository's own.
    QCoro::Task<HttpResponse> get(QString path) {
        HttpRequest request;
        request.path = path;
        return _send(std::move(request));
    }
};

// The wording matters: aRefusedRenewalLeavesTheTokensAndFailsWithThe401 looks for it to tell the
// request's own 401 from the one that answers the renewal.
ScriptedAnswer unauthorized() {
    return ScriptedAnswer::json(401,
                                {{QStringLiteral("message"), QStringLiteral("Jeton expiré.")}});
}

// The tokens go out just as given, so a test can leave one of them out to see what the repository
// does without it.
ScriptedAnswer renewed(const QJsonObject& tokens) {
    return ScriptedAnswer::data(tokens);
}

// A register that holds both tokens but no stored identity. The repository is declared last
// because it is built from the server's address and the stores, and so it is also destroyed before
// them.
struct Session {
    TestStores stores;
    ScriptedServer server;
    std::shared_ptr<RepositoryProbe> repo;

    explicit Session(ScriptedServer::Script script) : server(std::move(script)) {
        stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("old"));
        stores.secure->values.insert(QStringLiteral("pos_refresh_token"), QStringLiteral("r1"));
        repo = std::make_shared<RepositoryProbe>(server.baseUrl(), stores.stores);
    }

    // A missing key gives an empty string, the same as an empty value, so tests that need a key to
    // be absent ask values.contains instead.
    QString secure(const char* key) const {
        return stores.secure->values.value(QString::fromLatin1(key));
    }
};

// Answers data requests by their bearer: "new" passes, anything else is 401.
std::optional<ScriptedAnswer> acceptingOnlyTheNewToken(const RecordedRequest& request) {
    // Paths are matched by their ending because the server records them with the API prefix, for
    // example /api/v1/auth/refresh.
    if (request.path.endsWith(QStringLiteral("/auth/refresh")))
        return std::nullopt; // held until the test releases it
    // The path is echoed in the answer so that a test can check that each caller received the
    // answer to its own request.
    if (request.header("authorization") == "Bearer new")
        return ScriptedAnswer::data({{QStringLiteral("path"), request.path}});
    return unauthorized();
}

} // namespace

class TestHttpSession : public QObject {
    Q_OBJECT

private slots:
    void everyRequestCarriesJsonAcceptAndTheStoredBearer() {
        Session session([](const RecordedRequest&) { return ScriptedAnswer::data({}); });
        waitForTask(session.repo->get(QStringLiteral("/pos/a")));
        // The token is replaced directly in the store, behind the repository's back. The second
        // request must carry "later", which shows that the token is looked up for each request and
        // not remembered from the first.
        session.stores.secure->values.insert(QStringLiteral("pos_access_token"),
                                             QStringLiteral("later"));
        waitForTask(session.repo->get(QStringLiteral("/pos/b")));
        session.stores.secure->values.remove(QStringLiteral("pos_access_token"));
        waitForTask(session.repo->get(QStringLiteral("/pos/c")));

        const QList<RecordedRequest>& sent = session.server.requests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0].header("accept"), QByteArray("application/json"));
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer old"));
        QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer later"));
        // Without a token the header is left out entirely, rather than sent as a bearer with
        // nothing after it.
        QVERIFY(!sent[2].headers.contains("authorization"));
    }

    // The back office answers its messages in this language: the register's, French until
    // one is chosen.
    void everyRequestCarriesTheRegistersLanguage() {
        Session session([](const RecordedRequest&) { return ScriptedAnswer::data({}); });
        waitForTask(session.repo->get(QStringLiteral("/pos/a")));
        // The language is seeded after the first request, then read by a second repository over
        // reopened preferences. Both repositories talk to the same server, so their requests land
        // in one list in the order they were sent.
        session.stores.seedText(QStringLiteral("pos_locale"), "ar");
        const auto reopened = std::make_shared<RepositoryProbe>(
            session.server.baseUrl(),
            LocalStores{session.stores.reopenedPreferences(), session.stores.secure});
        waitForTask(reopened->get(QStringLiteral("/pos/b")));

        const QList<RecordedRequest>& sent = session.server.requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].header("accept-language"), QByteArray("fr"));
        QCOMPARE(sent[1].header("accept-language"), QByteArray("ar"));
    }

    void twoRequestsMeetingA401ShareOneRenewal() {
        Session session(acceptingOnlyTheNewToken);
        // QCoro tasks start running when they are called, so both requests are on their way before
        // anything is awaited.
        auto first = session.repo->get(QStringLiteral("/pos/first"));
        auto second = session.repo->get(QStringLiteral("/pos/second"));
        // Both have failed once and wait on the same renewal.
        QTRY_COMPARE(session.server.requestsTo(QStringLiteral("/auth/refresh")).size(), 1);
        // Three is the two first attempts plus one renewal. Without this wait the renewal could be
        // released before the second request had reached the server, and the two would not be
        // sharing it.
        QTRY_COMPARE(session.server.requests().size(), 3);
        session.server.release(renewed({{QStringLiteral("accessToken"), QStringLiteral("new")},
                                        {QStringLiteral("refreshToken"), QStringLiteral("r2")}}));
        // The echoed path proves that the first caller got the answer to its own retry, although
        // the renewal was shared.
        QCOMPARE(payloadOf(waitForTask(std::move(first))).toObject().value(QStringLiteral("path")),
                 QJsonValue(QStringLiteral("/api/v1/pos/first")));
        waitForTask(std::move(second));

        QCOMPARE(session.server.requestsTo(QStringLiteral("/auth/refresh")).size(), 1);
        // Each request is sent twice, once with "old" and once with "new", around the single
        // renewal: five requests in all.
        QCOMPARE(session.server.requestsTo(QStringLiteral("/pos/first")).size(), 2);
        QCOMPARE(session.server.requestsTo(QStringLiteral("/pos/second")).size(), 2);
        QCOMPARE(session.secure("pos_access_token"), QStringLiteral("new"));
        QCOMPARE(session.secure("pos_refresh_token"), QStringLiteral("r2"));
        // The renewal went out bare: no bearer and not renewed itself.
        const RecordedRequest refresh =
            session.server.requestsTo(QStringLiteral("/auth/refresh")).first();
        QVERIFY(!refresh.headers.contains("authorization"));
        // The renewal is identified by the refresh token in its body, still the old "r1", since
        // "r2" only arrives with the answer.
        QCOMPARE(refresh.json().value(QStringLiteral("refreshToken")),
                 QJsonValue(QStringLiteral("r1")));
    }

    void aSecond401IsNotRetriedAndTheCallerSeesTheFirst() {
        int attempts = 0;
        Session session(
            [&attempts](const RecordedRequest& request) -> std::optional<ScriptedAnswer> {
                // The renewal succeeds at once, and the data requests go on being refused even
                // with the new token. Only those are counted, so the number in the message tells
                // which attempt a failure came from.
                if (request.path.endsWith(QStringLiteral("/auth/refresh")))
                    return renewed({{QStringLiteral("accessToken"), QStringLiteral("new")}});
                ++attempts;
                return ScriptedAnswer::json(
                    401, {{QStringLiteral("message"), QStringLiteral("attempt %1").arg(attempts)}});
            });
        try {
            waitForTask(session.repo->get(QStringLiteral("/pos/x")));
            QFAIL("the request should fail");
        } catch (const HttpError& failure) {
            QCOMPARE(failure.status(), std::optional<int>(401));
            // The first attempt is refused with "attempt 1", the renewal succeeds, and the retry
            // is refused with "attempt 2". The caller is given the first failure, not that of the
            // retry.
            QVERIFY(failure.body().contains("attempt 1"));
        }
        QCOMPARE(attempts, 2);
        QCOMPARE(session.server.requestsTo(QStringLiteral("/auth/refresh")).size(), 1);
        // A later 401 starts a new renewal: the finished one is not kept.
        QVERIFY_THROWS_EXCEPTION(HttpError,
                                 waitForTask(session.repo->get(QStringLiteral("/pos/y"))));
        // This second call goes through the same steps again, which brings the renewals from one
        // to two.
        QCOMPARE(session.server.requestsTo(QStringLiteral("/auth/refresh")).size(), 2);
    }

    void renewalAnswers_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("retried");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        QTest::newRow("both tokens")
            << QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("new")},
                           {QStringLiteral("refreshToken"), QStringLiteral("r2")}}
            << true << QStringLiteral("new") << QStringLiteral("r2");
        // A server that does not rotate refresh tokens sends only the access token; "r1" must then
        // stay, or the next renewal would have nothing to send.
        QTest::newRow("no refresh token keeps the old one")
            << QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("new")}} << true
            << QStringLiteral("new") << QStringLiteral("r1");
        // A refresh token that comes alone is not stored either: the answer is used only if it
        // holds an access token, so the pair stays "old" and "r1".
        QTest::newRow("no access token changes nothing")
            << QJsonObject{{QStringLiteral("refreshToken"), QStringLiteral("r2")}} << false
            << QStringLiteral("old") << QStringLiteral("r1");
    }

    void renewalAnswers() {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, retried);
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        Session session(acceptingOnlyTheNewToken);
        auto pending = session.repo->get(QStringLiteral("/pos/x"));
        // One held request means that the first attempt has met its 401 and the renewal is waiting
        // at the server. QTRY_COMPARE keeps the event loop running while it waits.
        QTRY_COMPARE(session.server.heldCount(), 1);
        session.server.release(renewed(answer));
        if (retried) {
            waitForTask(std::move(pending));
        } else {
            try {
                waitForTask(std::move(pending));
                QFAIL("the request should fail with its 401");
            } catch (const HttpError& failure) {
                QCOMPARE(failure.status(), std::optional<int>(401));
            }
        }
        // The retry takes place only when there is a new token to send; otherwise the first
        // attempt stays the only one.
        QCOMPARE(session.server.requestsTo(QStringLiteral("/pos/x")).size(), retried ? 2 : 1);
        QCOMPARE(session.secure("pos_access_token"), access);
        QCOMPARE(session.secure("pos_refresh_token"), refresh);
    }

    void aRefusedRenewalLeavesTheTokensAndFailsWithThe401() {
        Session session(acceptingOnlyTheNewToken);
        auto pending = session.repo->get(QStringLiteral("/pos/x"));
        QTRY_COMPARE(session.server.heldCount(), 1);
        // The renewal is refused with a message of its own, so the check below can tell which of
        // the two 401 answers reached the caller.
        session.server.release(
            ScriptedAnswer::json(401, {{QStringLiteral("message"), QStringLiteral("révoqué")}}));
        try {
            waitForTask(std::move(pending));
            QFAIL("the request should fail");
        } catch (const HttpError& failure) {
            QVERIFY(failure.body().contains("Jeton expiré."));
        }
        // A refused renewal does not sign the register out: both tokens stay as they were.
        QCOMPARE(session.secure("pos_access_token"), QStringLiteral("old"));
        QCOMPARE(session.secure("pos_refresh_token"), QStringLiteral("r1"));
    }

    void aRenewalEndingAfterASignOutOrSignInWritesNothing_data() {
        QTest::addColumn<bool>("signInAgain");
        QTest::newRow("signed out meanwhile") << false;
        QTest::newRow("signed in again meanwhile") << true;
    }

    void aRenewalEndingAfterASignOutOrSignInWritesNothing() {
        QFETCH(bool, signInAgain);
        // Login and logout are answered at once while the renewal stays held, so the session can
        // change under it. The return type is spelled out because the branches return both a plain
        // answer and an optional one.
        Session session([](const RecordedRequest& request) -> std::optional<ScriptedAnswer> {
            if (request.path.endsWith(QStringLiteral("/auth/logout")))
                return ScriptedAnswer::data({});
            if (request.path.endsWith(QStringLiteral("/auth/login")))
                return ScriptedAnswer::data(
                    {{QStringLiteral("accessToken"), QStringLiteral("a2")},
                     {QStringLiteral("refreshToken"), QStringLiteral("r2")},
                     {QStringLiteral("user"), identityRecord(QStringLiteral("u-2"))}});
            return acceptingOnlyTheNewToken(request);
        });
        auto pending = session.repo->get(QStringLiteral("/pos/x"));
        QTRY_COMPARE(session.server.heldCount(), 1); // the renewal is under way
        if (signInAgain)
            waitForTask(session.repo->login(QStringLiteral("b@example.com"), QStringLiteral("x")));
        else
            waitForTask(session.repo->logout());
        // The late answer brings "new" and "rn". Neither may reach the store, because the session
        // that asked for them has ended: after a logout they would bring it back, and after a
        // login they would replace the tokens of the new user.
        session.server.release(renewed({{QStringLiteral("accessToken"), QStringLiteral("new")},
                                        {QStringLiteral("refreshToken"), QStringLiteral("rn")}}));
        try {
            waitForTask(std::move(pending));
            QFAIL("the request should fail with its 401");
        } catch (const HttpError& failure) {
            // The waiting request fails with its own 401 in both rows, even though the renewal was
            // answered with a usable token.
            QCOMPARE(failure.status(), std::optional<int>(401));
        }
        if (signInAgain) {
            QCOMPARE(session.secure("pos_access_token"), QStringLiteral("a2"));
            QCOMPARE(session.secure("pos_refresh_token"), QStringLiteral("r2"));
            // The identity must agree with the tokens: it is still that of the user who signed in
            // while the renewal was held.
            QCOMPARE(waitForTask(session.repo->restore()),
                     std::optional(identityRecord(QStringLiteral("u-2"))));
        } else {
            QVERIFY(!session.stores.secure->values.contains(QStringLiteral("pos_access_token")));
            QVERIFY(!session.stores.secure->values.contains(QStringLiteral("pos_refresh_token")));
            QCOMPARE(waitForTask(session.repo->restore()), std::nullopt);
        }
    }

    void without401OrWithoutAnswerNoRenewalStarts_data() {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("server error") << false;
        QTest::newRow("no answer at all") << true;
    }

    void without401OrWithoutAnswerNoRenewalStarts() {
        QFETCH(bool, dropped);
        // The two rows differ in whether an answer exists: a 500 has a status, while a dropped
        // connection has none. Neither says that the token has expired, so neither may start a
        // renewal.
        Session session([dropped](const RecordedRequest&) -> std::optional<ScriptedAnswer> {
            if (dropped)
                return ScriptedAnswer::hangUp();
            return ScriptedAnswer::json(500,
                                        {{QStringLiteral("message"), QStringLiteral("panne")}});
        });
        try {
            waitForTask(session.repo->get(QStringLiteral("/pos/x")));
            QFAIL("the request should fail");
        } catch (const HttpError& failure) {
            QCOMPARE(failure.hasAnswer(), !dropped);
        }
        QCOMPARE(session.server.requestsTo(QStringLiteral("/auth/refresh")).size(), 0);
    }

    void loginStoresTokensAndIdentity_data() {
        QTest::addColumn<bool>("withRefreshToken");
        QTest::newRow("both tokens") << true;
        QTest::newRow("no refresh token: none is kept") << false;
    }

    void loginStoresTokensAndIdentity() {
        QFETCH(bool, withRefreshToken);
        const QJsonObject user = identityRecord(QStringLiteral("u-9"));
        Session session([&](const RecordedRequest&) -> std::optional<ScriptedAnswer> {
            QJsonObject payload{{QStringLiteral("accessToken"), QStringLiteral("a1")},
                                {QStringLiteral("user"), user}};
            // The fixture already holds "r1", so the row without a refresh token shows that login
            // removes the former one. Leaving it would pair the new user's access token with the
            // refresh token of an earlier session.
            if (withRefreshToken)
                payload.insert(QStringLiteral("refreshToken"), QStringLiteral("r9"));
            return ScriptedAnswer::data(payload);
        });
        QCOMPARE(waitForTask(session.repo->login(QStringLiteral("amina@example.com"),
                                                 QStringLiteral(" s3cret "))),
                 user);
        const RecordedRequest sent =
            session.server.requestsTo(QStringLiteral("/auth/login")).first();
        QCOMPARE(sent.method, QByteArray("POST"));
        // The spaces around the password are part of it and must reach the server untrimmed.
        QCOMPARE(sent.json().value(QStringLiteral("password")),
                 QJsonValue(QStringLiteral(" s3cret ")));
        QCOMPARE(session.secure("pos_access_token"), QStringLiteral("a1"));
        QCOMPARE(session.stores.secure->values.contains(QStringLiteral("pos_refresh_token")),
                 withRefreshToken);
        // The identity that login returned was also saved, so it can be restored afterwards.
        QCOMPARE(waitForTask(session.repo->restore()), std::optional(user));
    }

    void aRefusedLoginStoresNothing() {
        Session session([](const RecordedRequest& request) -> std::optional<ScriptedAnswer> {
            // The renewal path is answered as well, and also refused, so the outcome is the same
            // whether or not the 401 of the login leads to a renewal.
            if (request.path.endsWith(QStringLiteral("/auth/refresh")))
                return ScriptedAnswer::json(401,
                                            {{QStringLiteral("message"), QStringLiteral("non")}});
            return ScriptedAnswer::json(
                401, {{QStringLiteral("message"), QStringLiteral("Identifiants invalides.")}});
        });
        QVERIFY_THROWS_EXCEPTION(HttpError, waitForTask(session.repo->login(QStringLiteral("a@b.c"),
                                                                            QStringLiteral("x"))));
        // The tokens from before the attempt are untouched, and no identity is written for a login
        // that did not succeed.
        QCOMPARE(session.secure("pos_access_token"), QStringLiteral("old"));
        QVERIFY(!session.stores.stored(QStringLiteral("pos_identity")));
    }

    void signingOutOfflineForgetsTokensAndIdentityOnly() {
        Session session(
            [](const RecordedRequest&) { return std::optional(ScriptedAnswer::hangUp()); });
        session.stores.seedJson(QStringLiteral("pos_identity"),
                                identityRecord(QStringLiteral("u-1")));
        session.stores.seedJson(QStringLiteral("pos_outbox"),
                                QJsonArray{QJsonObject{{QStringLiteral("uuid"), 1}}});
        session.stores.seedBoolean(QStringLiteral("pos_activated"), true);
        // The key of a PIN ends with the id of its user, here the u-1 of the identity seeded
        // above.
        session.stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-1"),
                                             QStringLiteral("0042"));
        waitForTask(session.repo->logout()); // offline: the server never answers
        // The server records a request before it hangs up, so the test can see that logout did try
        // to revoke the refresh token before forgetting it.
        QCOMPARE(session.server.requestsTo(QStringLiteral("/auth/logout"))
                     .first()
                     .json()
                     .value(QStringLiteral("refreshToken")),
                 QJsonValue(QStringLiteral("r1")));
        QVERIFY(!session.stores.secure->values.contains(QStringLiteral("pos_access_token")));
        QVERIFY(!session.stores.secure->values.contains(QStringLiteral("pos_refresh_token")));
        QVERIFY(!session.stores.stored(QStringLiteral("pos_identity")));
        // What must outlive a sign-out: the PIN, which belongs to the user and not to the session,
        // the operations not yet sent, and the activation of the register.
        QCOMPARE(session.secure("pos_offline_pin_u-1"), QStringLiteral("0042"));
        QCOMPARE(waitForTask(session.repo->pendingOperations()).size(), 1);
        QVERIFY(session.stores.stored(QStringLiteral("pos_activated")));
        QCOMPARE(waitForTask(session.repo->pin()), std::nullopt); // no identity: no PIN to look up
    }

    void thePinIsKeptForTheSignedInUser() {
        Session session([](const RecordedRequest&) { return ScriptedAnswer::data({}); });
        waitForTask(session.repo->savePin(QStringLiteral("0123"))); // no identity yet: nothing kept
        // This is the key that an empty user id would produce; a PIN stored there would belong to
        // nobody.
        QVERIFY(!session.stores.secure->values.contains(QStringLiteral("pos_offline_pin_")));
        waitForTask(session.stores.stores.preferences->write(
            keys::identity, identityRecord(QStringLiteral("u-5"))));
        waitForTask(session.repo->savePin(QStringLiteral("0123")));
        // The PIN is kept as text, so its leading zero survives; as a number it would come back as
        // 123.
        QCOMPARE(session.secure("pos_offline_pin_u-5"), QStringLiteral("0123"));
        QCOMPARE(waitForTask(session.repo->pin()), std::optional<QString>(QStringLiteral("0123")));
    }

    void aQuietServerTimesOut() {
        // Having no answer to give, the server holds the request and the test does not release it,
        // so only the client's own timeout can end the wait.
        ScriptedServer server(
            [](const RecordedRequest&) { return std::optional<ScriptedAnswer>(); });
        HttpClient::Options options;
        // Short enough to keep the test quick; the 300 ms appear in the description as "0.3 s", so
        // the fraction must not be rounded away.
        options.receiveTimeout = std::chrono::milliseconds(300);
        HttpClient client(server.baseUrl(), options);
        HttpRequest request;
        request.path = QStringLiteral("/pos/slow");
        try {
            waitForTask(client.send(request));
            QFAIL("the request should time out");
        } catch (const HttpError& failure) {
            // A timeout counts as having no answer, just like a dropped connection.
            QVERIFY(!failure.hasAnswer());
            QVERIFY2(failure.description().contains(QStringLiteral("0.3 s")),
                     qPrintable(failure.description()));
        }
    }

    void theRepositoryUsesTheRegistersTimeouts() {
        // Pins the values themselves, so changing a timeout means changing it here too. The test
        // above uses its own short limit and would not notice.
        QCOMPARE(PosRepository::connectTimeout, std::chrono::seconds(8));
        QCOMPARE(PosRepository::receiveTimeout, std::chrono::seconds(15));
    }
};

QTEST_GUILESS_MAIN(TestHttpSession)
#include "test_http_session.moc"
