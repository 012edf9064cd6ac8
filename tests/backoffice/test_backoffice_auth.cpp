// Signing in, refreshing, logging out, and what a /pos/ request must carry.

#include "backoffice_fixture.h"
#include "raw_client.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

// Exercises a back-office server over HTTP and judges it by status codes, messages and the stock
// it holds afterwards. A sign-in yields an access token, which the tests try out by listing
// branches, and a refresh token, which they exchange for a new pair or hand to logout. The helpers
// work on the shared `_office`, which init() replaces before every test and every data row; tests
// that need other ServerOptions build a local fixture and spell out their calls on it. Data
// functions run before init(), so their rows hold literals or placeholders that the test body
// fills in from the fixture.
class TestBackofficeAuth : public QObject {
    Q_OBJECT

    std::unique_ptr<BackOfficeFixture> _office;

    // A missing or non-text token comes back as an empty string, because toString() yields that
    // for any other kind of value. A failed sign-in therefore shows up here as an empty token, not
    // as an error.
    QString refreshTokenOf(const Answer& answer) {
        return answer.data().value(QStringLiteral("refreshToken")).toString();
    }
    // Exchanges a refresh token on the shared `_office`. A token granted by a local fixture has to
    // be sent through that fixture instead.
    Answer refresh(const QString& token) {
        return _office->post(QStringLiteral("/auth/refresh"),
                             {{QStringLiteral("refreshToken"), token}});
    }
    // Serves as the probe for an access token: 200 while its session stands, 401 once the token
    // has expired or the session has ended.
    Answer listBranches(const QString& token) {
        return _office->get(_office->posPath(QStringLiteral("branches")), token);
    }

private slots:
    // Qt Test calls this before each test function and each data row, so locks, sessions and stock
    // from one row can't reach the next. When the check fails, Qt Test skips the test function, so
    // the tests need not check `_office` again.
    void init() {
        _office = std::make_unique<BackOfficeFixture>();
        QVERIFY2(_office->started(), qPrintable(_office->startError()));
    }

    // Rows separate a malformed body from wrong credentials. A password or e-mail that is missing
    // or not text gives 400; well-formed text that matches no account gives 401.
    void login_data() {
        QTest::addColumn<QJsonValue>("email");
        QTest::addColumn<QJsonValue>("password");
        QTest::addColumn<int>("status");
        // Has to equal the fixture's own e-mail, since the rows expecting 200 sign in with it and
        // login() compares the returned user with `_office->email`.
        const QJsonValue email(QStringLiteral("caissier@example.dz"));
        // The real password can't be read here because the fixture for the row doesn't exist yet,
        // so an undefined value marks the place where login() puts it.
        const QJsonValue rightPassword(QJsonValue::Undefined);
        QTest::newRow("exact") << email << rightPassword << 200;
        // The server has to trim the e-mail and ignore its case; login() also checks that the user
        // comes back with the address as the fixture spells it.
        QTest::newRow("e-mail in capitals, padded")
            << QJsonValue(QStringLiteral("  Caissier@Example.DZ ")) << rightPassword << 200;
        QTest::newRow("wrong password") << email << QJsonValue(QStringLiteral("nope")) << 401;
        // An empty string is still text, so it counts as a wrong password (401) and not as a
        // malformed request (400).
        QTest::newRow("empty password") << email << QJsonValue(QString()) << 401;
        QTest::newRow("unknown e-mail")
            << QJsonValue(QStringLiteral("x@example.dz")) << rightPassword << 401;
        QTest::newRow("password not text") << email << QJsonValue(1234) << 400;
        QTest::newRow("password null") << email << QJsonValue(QJsonValue::Null) << 400;
        QTest::newRow("e-mail missing")
            << QJsonValue(QJsonValue::Undefined) << rightPassword << 400;
    }

    // An undefined password stands for the right one; an undefined e-mail is left out.
    void login() {
        QFETCH(QJsonValue, email);
        QFETCH(QJsonValue, password);
        QFETCH(int, status);
        // The password is always sent. Only an undefined value is replaced by the right one, so
        // the null and the number of the 400 rows reach the server as they are.
        QJsonObject body{{QStringLiteral("password"),
                          password.isUndefined() ? QJsonValue(_office->password) : password}};
        if (!email.isUndefined())
            body.insert(QStringLiteral("email"), email);
        const Answer answer = _office->post(QStringLiteral("/auth/login"), body);
        QCOMPARE(answer.status, status);
        // The wrong password and the unknown e-mail must give the same words, so the answer
        // doesn't tell whether an account exists.
        if (status == 401)
            QCOMPARE(answer.message(), QStringLiteral("Identifiants invalides."));
        if (status != 200)
            return;
        const QJsonObject user = answer.data().value(QStringLiteral("user")).toObject();
        QCOMPARE(user.value(QStringLiteral("email")).toString(), _office->email);
        // The extra parentheses around the expected array are needed: the preprocessor doesn't
        // treat braces as grouping, so the commas inside would otherwise split it into several
        // macro arguments.
        QCOMPARE(user.value(QStringLiteral("stores")).toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("uuid"), _office->store},
                                         {QStringLiteral("name"), QStringLiteral("Boutique")}}}));
        QCOMPARE(user.value(QStringLiteral("storeMemberships")).toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("storeUuid"), _office->store},
                                         {QStringLiteral("role"), QStringLiteral("settings")}}}));
        QVERIFY(!answer.data().value(QStringLiteral("accessToken")).toString().isEmpty());
        QVERIFY(!refreshTokenOf(answer).isEmpty());
    }

    void loginIgnoresAStaleBearer() {
        const QString stale = _office->signIn();
        // Must come after signIn(), as it is the token already granted that has to be out of date
        // when it is sent along.
        _office->server.expireAccessTokens();
        const QJsonObject body{{QStringLiteral("email"), _office->email},
                               {QStringLiteral("password"), _office->password}};
        // Goes through call() because the test needs an Authorization header on the sign-in
        // itself. If the server checked that header on /auth/login, a register holding an expired
        // token couldn't sign in again.
        const Answer answer =
            _office->call(QByteArrayLiteral("POST"), QStringLiteral("/auth/login"),
                          QJsonDocument(body).toJson(), "Bearer " + stale.toUtf8());
        QCOMPARE(answer.status, 200);
    }

    // Follows one chain of exchanges: the first token gives a second, different one, the new
    // access token works, and the second token can be exchanged in turn. An unknown token gets 401
    // with a message.
    void refreshRotatesTheRefreshToken() {
        const QString first = refreshTokenOf(_office->login(_office->email, _office->password));
        const Answer rotated = refresh(first);
        QCOMPARE(rotated.status, 200);
        const QString second = refreshTokenOf(rotated);
        QVERIFY(!second.isEmpty() && second != first);
        QCOMPARE(
            listBranches(rotated.data().value(QStringLiteral("accessToken")).toString()).status,
            200);
        QCOMPARE(refresh(second).status, 200);
        QCOMPARE(refresh(QStringLiteral("unknown")).status, 401);
        QVERIFY(!refresh(QStringLiteral("unknown")).message().isEmpty());
    }

    // Traces two exchanges of the same token. `first` gives the pair `lost`, then, within the
    // grace period, the pair `again`, which takes the place of `lost`. Only one pair works at a
    // time, so the access token of `lost` gets 401 as soon as `again` exists.
    void aReplayWithinTheGracePeriodGetsAWorkingPair() {
        const QString first = refreshTokenOf(_office->login(_office->email, _office->password));
        const Answer lost = refresh(first); // as if its answer never reached the register
        QCOMPARE(lost.status, 200);
        const Answer again = refresh(first);
        QCOMPARE(again.status, 200);
        const QString access = again.data().value(QStringLiteral("accessToken")).toString();
        QCOMPARE(listBranches(access).status, 200);
        QCOMPARE(listBranches(lost.data().value(QStringLiteral("accessToken")).toString()).status,
                 401);
        // Exchanging the refresh token of `again` moves the session on to `next`. This sets up the
        // case below, where the refresh token of `lost` arrives although another pair has taken
        // its place and been used.
        const Answer next = refresh(refreshTokenOf(again));
        QCOMPARE(next.status, 200);

        // The pair that was lost turns up after all: two parties hold the session, which ends.
        QCOMPARE(refresh(refreshTokenOf(lost)).status, 401);
        // The 401 for the `lost` token isn't enough: the newest pair must stop working too, both
        // its access token here and its refresh token below.
        QCOMPARE(listBranches(next.data().value(QStringLiteral("accessToken")).toString()).status,
                 401);
        QCOMPARE(refresh(refreshTokenOf(next)).status, 401);
        // Other sessions of the user go on.
        QCOMPARE(listBranches(_office->signIn()).status, 200);
    }

    // A grace period of zero stands for "long after the exchange".
    void aReplayAfterTheGracePeriodEndsTheSession() {
        // The grace period is set when the server is built, so the test needs its own fixture. The
        // helpers refresh() and listBranches() would talk to `_office`, which knows none of these
        // tokens, hence the calls written out in full.
        ServerOptions options = BackOfficeFixture::testOptions();
        options.refreshReuseGraceSeconds = 0;
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const QString first = refreshTokenOf(office.login(office.email, office.password));
        const Answer renewed =
            office.post(QStringLiteral("/auth/refresh"), {{QStringLiteral("refreshToken"), first}});
        QCOMPARE(renewed.status, 200);
        const QString access = renewed.data().value(QStringLiteral("accessToken")).toString();
        // Shows that the renewed access token works before the replay, so the 401 for the same
        // token further down can only come from the session having ended.
        QCOMPARE(office.get(office.posPath(QStringLiteral("branches")), access).status, 200);

        const Answer replayed =
            office.post(QStringLiteral("/auth/refresh"), {{QStringLiteral("refreshToken"), first}});
        QCOMPARE(replayed.status, 401);
        QVERIFY(!replayed.message().isEmpty());
        QCOMPARE(office.get(office.posPath(QStringLiteral("branches")), access).status, 401);
        // The refresh token from the renewal has never been exchanged, yet it is refused as well:
        // the replay ends the whole session, not just the token that was repeated.
        QCOMPARE(office
                     .post(QStringLiteral("/auth/refresh"),
                           {{QStringLiteral("refreshToken"), refreshTokenOf(renewed)}})
                     .status,
                 401);
    }

    // `first` has already been exchanged when it reaches logout. The server must still recognise
    // which session it belonged to and end that session, including the newer pair a register may
    // not have stored.
    void logoutWithAnExchangedTokenEndsTheSession() {
        const QString first = refreshTokenOf(_office->login(_office->email, _office->password));
        const Answer renewed = refresh(first);
        const QString access = renewed.data().value(QStringLiteral("accessToken")).toString();
        QCOMPARE(listBranches(access).status, 200);
        QCOMPARE(
            _office->post(QStringLiteral("/auth/logout"), {{QStringLiteral("refreshToken"), first}})
                .status,
            200);
        QCOMPARE(listBranches(access).status, 401);
        QCOMPARE(refresh(refreshTokenOf(renewed)).status, 401);
    }

    void logoutRevokesTheSession() {
        const Answer signedIn = _office->login(_office->email, _office->password);
        const QString access = signedIn.data().value(QStringLiteral("accessToken")).toString();
        const QJsonObject logout{{QStringLiteral("refreshToken"), refreshTokenOf(signedIn)}};
        QCOMPARE(listBranches(access).status, 200);

        QCOMPARE(_office->post(QStringLiteral("/auth/logout"), logout).status, 200);
        QCOMPARE(listBranches(access).status, 401);
        QCOMPARE(refresh(refreshTokenOf(signedIn)).status, 401);
        // Logging out again with the same token is still a 200, so a register may repeat a logout
        // whose answer it missed. Only a body without a refresh token is an error, as the next
        // check shows.
        QCOMPARE(_office->post(QStringLiteral("/auth/logout"), logout).status, 200);
        QCOMPARE(_office->post(QStringLiteral("/auth/logout"), {}).status, 400);
        // Another session of the same user is not affected.
        QCOMPARE(listBranches(_office->signIn()).status, 200);
    }

    // The two lifetimes are varied one at a time, so each row shows that one token's expiry leaves
    // the other token usable.
    void tokensLastTheirLifetime_data() {
        QTest::addColumn<bool>("accessExpired");
        QTest::addColumn<bool>("refreshExpired");
        QTest::newRow("both current") << false << false;
        QTest::newRow("access token expired") << true << false;
        QTest::newRow("refresh token expired") << false << true;
    }

    // A lifetime of zero seconds makes a token expired as soon as it is granted.
    void tokensLastTheirLifetime() {
        QFETCH(bool, accessExpired);
        QFETCH(bool, refreshExpired);
        ServerOptions options = BackOfficeFixture::testOptions();
        // Zero gives the expired case without waiting; 900 and 3600 seconds are far longer than
        // the test runs, so the current tokens can't expire midway.
        options.accessTokenSeconds = accessExpired ? 0 : 900;
        options.refreshTokenSeconds = refreshExpired ? 0 : 3600;
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const Answer signedIn = office.login(office.email, office.password);
        const QString access = signedIn.data().value(QStringLiteral("accessToken")).toString();
        QCOMPARE(office.get(office.posPath(QStringLiteral("branches")), access).status,
                 accessExpired ? 401 : 200);
        // With an expired access token and a current refresh token this must still be 200, since
        // renewing an expired access token is what the exchange is for.
        const Answer refreshed =
            office.post(QStringLiteral("/auth/refresh"),
                        {{QStringLiteral("refreshToken"), refreshTokenOf(signedIn)}});
        QCOMPARE(refreshed.status, refreshExpired ? 401 : 200);
    }

    void rolesDecideWhatAMemberMayDo_data() {
        QTest::addColumn<QString>("role"); // empty: a member without a role
        QTest::addColumn<bool>("mayCreateBranch");
        QTest::addColumn<bool>("mayAdjustStock");
        // A member without a role may do everything here, while a role the server doesn't know may
        // do nothing. The last row shows that role names are case-sensitive: "Settings" is not
        // taken for "settings", nor for a missing role.
        QTest::newRow("no role") << QString() << true << true;
        QTest::newRow("settings") << QStringLiteral("settings") << true << true;
        QTest::newRow("catalogue") << QStringLiteral("catalogue") << false << true;
        QTest::newRow("cashier") << QStringLiteral("cashier") << false << false;
        QTest::newRow("Settings in capitals") << QStringLiteral("Settings") << false << false;
    }

    void rolesDecideWhatAMemberMayDo() {
        QFETCH(QString, role);
        QFETCH(bool, mayCreateBranch);
        QFETCH(bool, mayAdjustStock);
        BackOfficeServer& server = _office->server;
        const QString memberEmail = QStringLiteral("membre@example.dz");
        // The new user gets a single membership, so the entry at index 0 of storeMemberships below
        // is the one under test.
        const QString user = server.createUser(memberEmail, _office->password, QStringLiteral("M"));
        server.addMembership(user, _office->store, role);
        const Answer signedIn = _office->login(memberEmail, _office->password);
        // A missing role must arrive as a JSON null, not as an empty string.
        QCOMPARE(signedIn.data()
                     .value(QStringLiteral("user"))
                     .toObject()
                     .value(QStringLiteral("storeMemberships"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("role")),
                 role.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(role));
        const QString token = signedIn.data().value(QStringLiteral("accessToken")).toString();

        const Answer branch = _office->post(_office->posPath(QStringLiteral("branches")),
                                            {{QStringLiteral("name"), QStringLiteral("Tlemcen")},
                                             {QStringLiteral("code"), QStringLiteral("TLM")}},
                                            token);
        QCOMPARE(branch.status, mayCreateBranch ? 201 : 403);
        if (!mayCreateBranch)
            QVERIFY(branch.message().contains(QStringLiteral("rôle")));

        // Sets a known starting stock, so that +5 ends at 15 when accepted and stays at 10 when
        // rejected. The stock check catches a server that reports a rejection but applies the
        // change all the same.
        server.setStock(_office->branch, _office->simpleProduct, {}, 10);
        const QJsonObject adjustment =
            _office->operation(QStringLiteral("stock_adjustment"),
                               {{QStringLiteral("productUuid"), _office->simpleProduct},
                                {QStringLiteral("delta"), 5}});
        // Unlike the branch request, which fails as a whole with 403, a forbidden adjustment is
        // reported as "rejected" in the result of that one operation.
        const QJsonObject result = _office->upload({adjustment}, token).results().at(0).toObject();
        QCOMPARE(result.value(QStringLiteral("status")).toString(),
                 mayAdjustStock ? QStringLiteral("accepted") : QStringLiteral("rejected"));
        QCOMPARE(server.stock(_office->branch, _office->simpleProduct), mayAdjustStock ? 15 : 10);
        if (!mayAdjustStock)
            QVERIFY(result.value(QStringLiteral("message"))
                        .toString()
                        .contains(QStringLiteral("rôle")));
        // Selling needs no role.
        const QJsonObject sale = _office->sale({{_office->simpleProduct}});
        QCOMPARE(_office->upload({sale}, token)
                     .results()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("status")),
                 QJsonValue(QStringLiteral("accepted")));
    }

    // A register where a manager adjusted stock, then a cashier signed in before the
    // upload: the member named in the operation is judged, not the uploader.
    void theMemberNamedInAnAdjustmentIsJudged_data() {
        QTest::addColumn<QString>("uploader"); // the uploader's role
        QTest::addColumn<QString>("named");    // the named member's role, "outsider" or none
        QTest::addColumn<QString>("outcome");  // "accepted", or a part of the message
        QTest::newRow("manager's, uploaded by a cashier")
            << QStringLiteral("cashier") << QStringLiteral("catalogue")
            << QStringLiteral("accepted");
        QTest::newRow("cashier's, uploaded by a manager")
            << QStringLiteral("settings") << QStringLiteral("cashier") << QStringLiteral("rôle");
        QTest::newRow("of a member of another store")
            << QStringLiteral("settings") << QStringLiteral("outsider")
            << QStringLiteral("ne fait pas partie");
        QTest::newRow("nobody named, uploaded by a cashier")
            << QStringLiteral("cashier") << QString() << QStringLiteral("rôle");
    }

    // Two members take part: the uploader, whose token carries the request, and the member named
    // in the operation. When a name is given, that member's role and store decide; with none, the
    // uploader's role does.
    void theMemberNamedInAnAdjustmentIsJudged() {
        QFETCH(QString, uploader);
        QFETCH(QString, named);
        QFETCH(QString, outcome);
        BackOfficeServer& server = _office->server;
        const QString uploaderUser = server.createUser(QStringLiteral("envoi@example.dz"),
                                                       _office->password, QStringLiteral("E"));
        server.addMembership(uploaderUser, _office->store, uploader);
        QJsonObject adjustment =
            _office->operation(QStringLiteral("stock_adjustment"),
                               {{QStringLiteral("productUuid"), _office->simpleProduct},
                                {QStringLiteral("delta"), 5}});
        if (!named.isEmpty()) {
            const QString member = server.createUser(QStringLiteral("auteur@example.dz"),
                                                     _office->password, QStringLiteral("A"));
            // The outsider has no role, which would allow everything in the member's own store.
            // The rejection can thus only come from the membership being in the other store, and
            // the expected message says so.
            if (named == u"outsider")
                server.addMembership(member, _office->otherStore, QString());
            else
                server.addMembership(member, _office->store, named);
            // Added only when the row names somebody; the user's identifier exists only once
            // createUser() has returned it.
            adjustment.insert(QStringLiteral("cashierUuid"), member);
        }
        const QString token = _office->login(QStringLiteral("envoi@example.dz"), _office->password)
                                  .data()
                                  .value(QStringLiteral("accessToken"))
                                  .toString();
        server.setStock(_office->branch, _office->simpleProduct, {}, 10);
        const QJsonObject result = _office->upload({adjustment}, token).results().at(0).toObject();
        const bool accepted = outcome == u"accepted";
        QCOMPARE(result.value(QStringLiteral("status")).toString(),
                 accepted ? QStringLiteral("accepted") : QStringLiteral("rejected"));
        if (!accepted)
            QVERIFY2(result.value(QStringLiteral("message")).toString().contains(outcome),
                     qPrintable(result.value(QStringLiteral("message")).toString()));
        QCOMPARE(server.stock(_office->branch, _office->simpleProduct), accepted ? 15 : 10);
    }

    // Three failures allowed per account, five per address, in these tests.
    static ServerOptions throttledOptions() {
        // This helper stands among the private slots, but Qt Test runs only slots that return void
        // and take no arguments, so it isn't run as a test.
        ServerOptions options = BackOfficeFixture::testOptions();
        options.accountFailuresAllowed = 3;
        options.addressFailuresAllowed = 5;
        // Ten minutes, well beyond the length of a test, so a lock can't run out between the
        // failures and the check for 429.
        options.signInLockSeconds = 600;
        return options;
    }

    void repeatedFailuresOfAnAccountAreRefusedForAWhile() {
        BackOfficeFixture office(throttledOptions());
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const QString other = QStringLiteral("autre@example.dz");
        office.server.addMembership(
            office.server.createUser(other, office.password, QStringLiteral("A")), office.store,
            {});
        QCOMPARE(office.login(other, office.password).status, 200); // known here before the storm

        // With three failures allowed, the fourth is still answered 401 and is the one that sets
        // the lock; the fifth attempt is the first to get 429.
        for (int attempt = 0; attempt < 4; ++attempt)
            QCOMPARE(office.login(office.email, QStringLiteral("faux")).status, 401);
        // The account now waits, even with the right password, and is told so.
        const Answer refused = office.login(office.email, office.password);
        QCOMPARE(refused.status, 429);
        QVERIFY2(refused.message().contains(QStringLiteral("patientez")),
                 qPrintable(refused.message()));
        // Another account signs in as before.
        QCOMPARE(office.login(other, office.password).status, 200);

        // A flood of wrong passwords is refused without a single password check more.
        int refusedCount = 0;
        // The comparison adds 1 for each 429, so the sum reaches 40 only if no attempt was let
        // through to a 401.
        for (int attempt = 0; attempt < 40; ++attempt)
            refusedCount += office.login(office.email, QStringLiteral("faux")).status == 429;
        QCOMPARE(refusedCount, 40);
    }

    void anAddressGuessingManyAccountsIsRefusedForAccountsNewToIt() {
        BackOfficeFixture office(throttledOptions());
        QVERIFY2(office.started(), qPrintable(office.startError()));
        // This first success makes the address known for the fixture's account, which the last
        // check of this test depends on.
        QCOMPARE(office.login(office.email, office.password).status, 200);
        const QString newcomer = QStringLiteral("nouveau@example.dz");
        office.server.addMembership(
            office.server.createUser(newcomer, office.password, QStringLiteral("N")), office.store,
            {});

        // Each attempt uses another e-mail, so no account gets past one failure and only the count
        // for the address grows. Five are allowed: the sixth failure still gets 401, and the next
        // account new to this address gets 429.
        for (int attempt = 0; attempt < 6; ++attempt)
            QCOMPARE(
                office.login(QStringLiteral("essai%1@example.dz").arg(attempt), QStringLiteral("x"))
                    .status,
                401);
        const Answer refused = office.login(newcomer, office.password);
        QCOMPARE(refused.status, 429);
        QVERIFY(!refused.message().isEmpty());
        // The account that signed in from this address before is still welcome.
        QCOMPARE(office.login(office.email, office.password).status, 200);
    }

    void aSuccessClearsTheAccountsFailures() {
        BackOfficeFixture office(throttledOptions());
        QVERIFY2(office.started(), qPrintable(office.startError()));
        // Three rounds of three make nine failures. If a success didn't reset the count, the first
        // attempt of the second round would be the fourth failure and set the lock, and the
        // attempt after it would get 429 instead of 401.
        for (int round = 0; round < 3; ++round) {
            for (int attempt = 0; attempt < 3; ++attempt)
                QCOMPARE(office.login(office.email, QStringLiteral("faux")).status, 401);
            QCOMPARE(office.login(office.email, office.password).status, 200);
        }
    }

    // Failures from addresses the account never signed in from lock it there, not at the
    // shop's till, where only the till's own failures count.
    void failuresFromElsewhereDoNotLockOutAKnownAddress() {
        BackOfficeFixture office(throttledOptions());
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const quint16 port = office.server.port();
        const QHostAddress till(QStringLiteral("127.0.0.2"));
        QCOMPARE(loginFrom(till, port, office.email, office.password), 200);

        for (int attempt = 0; attempt < 8; ++attempt)
            loginFrom(QHostAddress(QStringLiteral("127.0.1.%1").arg(attempt + 1)), port,
                      office.email, QStringLiteral("faux"));
        QCOMPARE(loginFrom(QHostAddress(QStringLiteral("127.0.0.3")), port, office.email,
                           office.password),
                 429);
        QCOMPARE(loginFrom(till, port, office.email, office.password), 200);

        // Guessing at the till itself is slowed down there as anywhere.
        for (int attempt = 0; attempt < 4; ++attempt)
            QCOMPARE(loginFrom(till, port, office.email, QStringLiteral("faux")), 401);
        QCOMPARE(loginFrom(till, port, office.email, office.password), 429);
    }

    // A flood of failing sign-ins of unknown accounts from many addresses: the account
    // that signed in from this client before goes ahead of it, an account the throttle
    // refuses is answered without waiting its turn, and what overflows the queue is 503.
    void knownClientsGetThroughAFloodOfSignIns() {
        ServerOptions options = throttledOptions();
        // Makes each password check costly enough for the sign-ins to pile up. With quick checks
        // the queue might empty before the two later clients connect, and there would be nothing
        // to overtake.
        options.passwordIterations = 40000;
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const quint16 port = office.server.port();
        const QHostAddress till(QStringLiteral("127.0.0.2"));
        QCOMPARE(loginFrom(till, port, office.email, office.password), 200);
        const QString locked = QStringLiteral("verrouille@example.dz");
        // Locks an account that was never created; the throttle counts failures by e-mail whether
        // or not there is a user behind it. Four failures also stay within the five allowed for
        // the till's address.
        for (int attempt = 0; attempt < 4; ++attempt)
            loginFrom(till, port, locked, QStringLiteral("faux"));

        constexpr int flood = 90;
        std::vector<std::unique_ptr<QTcpSocket>> attackers;
        // A set, because readyRead may fire more than once for one answer and each client should
        // count once.
        QSet<QTcpSocket*> answered;
        for (int i = 0; i < flood; ++i) {
            attackers.push_back(connectFrom(
                QHostAddress(QStringLiteral("127.0.%1.%2").arg(2 + i / 200).arg(1 + i % 200)),
                port));
            QVERIFY(attackers.back());
            QTcpSocket* attacker = attackers.back().get();
            connect(attacker, &QIODevice::readyRead, this,
                    [&answered, attacker] { answered.insert(attacker); });
            attackers.back()->write(
                loginRequest(QStringLiteral("inconnu%1@example.dz").arg(i), QStringLiteral("x")));
        }
        // The flood is in once its first answer is out.
        QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty(), 20000);

        const std::unique_ptr<QTcpSocket> refused = connectFrom(till, port);
        refused->write(loginRequest(locked, QStringLiteral("x")));
        QCOMPARE(answerStatus(*refused), 429);
        const std::unique_ptr<QTcpSocket> known = connectFrom(till, port);
        known->write(loginRequest(office.email, office.password));
        QCOMPARE(answerStatus(*known), 200);
        // Fewer than 45 of the 90 clients may have an answer by now. Had the known account waited
        // behind the flood, most of them would have been answered first.
        QVERIFY2(answered.size() < flood / 2, qPrintable(QString::number(answered.size())));

        int busy = 0;
        for (const std::unique_ptr<QTcpSocket>& attacker : attackers) {
            // A flooding client either had its turn and failed with 401 or found the queue full
            // and got 503. A 429 would mean that the throttle had stepped in and the queue wasn't
            // what was tested.
            const int status = answerStatus(*attacker);
            QVERIFY2(status == 401 || status == 503, qPrintable(QString::number(status)));
            busy += status == 503;
        }
        // At least one 503 proves that the queue really overflowed; without it the test could pass
        // on a server that queues without limit.
        QVERIFY(busy > 0);
    }

    // A password check made slow on purpose holds up neither the listing of branches nor
    // another sign-in's turn in the queue of other requests.
    void aSlowSignInDoesNotHoldUpOtherRequests() {
        ServerOptions options = BackOfficeFixture::testOptions();
        // Applies to every password check of this server, so the signIn() below is slow as well;
        // it must be finished before the timed part starts.
        options.passwordIterations = 300000;
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        const QString token = office.signIn();
        QVERIFY(!token.isEmpty());

        QNetworkAccessManager network;
        QNetworkRequest slowRequest(QUrl(office.server.baseUrl() + QStringLiteral("/auth/login")));
        slowRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/json"));
        // post() returns at once and the request proceeds while the event loop runs, so the
        // sign-in is under way during the get() below.
        QNetworkReply* slow = network.post(
            slowRequest,
            QJsonDocument(QJsonObject{{QStringLiteral("email"), office.email},
                                      {QStringLiteral("password"), QStringLiteral("faux")}})
                .toJson());
        QSignalSpy slowFinished(slow, &QNetworkReply::finished);
        const Answer branches = office.get(office.posPath(QStringLiteral("branches")), token);
        QCOMPARE(branches.status, 200);
        // The order of the answers is the proof: the branches have arrived while the sign-in is
        // still unfinished. It also makes the wait() below valid, since wait() only notices a
        // signal emitted after it is called.
        QCOMPARE(slowFinished.count(), 0);
        QVERIFY(slowFinished.wait(60000));
        QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        slow->deleteLater();
    }

    void posRoutesCheckTheTokenThenTheStore_data() {
        QTest::addColumn<QString>("authorization"); // "<token>" is replaced by a valid one
        QTest::addColumn<bool>("expireTokens");
        QTest::addColumn<QString>("storeQuery");
        QTest::addColumn<int>("status");
        // The stores and the token exist only once the fixture is up, so the rows carry <store>,
        // <other> and <token> for the test body to replace.
        const QString own = QStringLiteral("storeUuid=<store>");
        const QString bearer = QStringLiteral("Bearer <token>");
        QTest::newRow("member") << bearer << false << own << 200;
        QTest::newRow("scheme in lower case")
            << QStringLiteral("bearer <token>") << false << own << 200;
        QTest::newRow("no header") << QString() << false << own << 401;
        QTest::newRow("not a bearer") << QStringLiteral("Basic <token>") << false << own << 401;
        QTest::newRow("unknown token") << QStringLiteral("Bearer AAAA") << false << own << 401;
        QTest::newRow("expired token") << bearer << true << own << 401;
        QTest::newRow("store of others")
            << bearer << false << QStringLiteral("storeUuid=<other>") << 403;
        // A store that doesn't exist gets the same 403 as a store of others, so the answer doesn't
        // reveal which stores exist.
        QTest::newRow("unknown store") << bearer << false << QStringLiteral("storeUuid=x") << 403;
        QTest::newRow("no store") << bearer << false << QStringLiteral("branch=1") << 400;
        // Both token and store are missing here. Expecting 401 and not 400 fixes the order of the
        // checks: the token comes first.
        QTest::newRow("no store, no token") << QString() << false << QString() << 401;
    }

    void posRoutesCheckTheTokenThenTheStore() {
        QFETCH(QString, authorization);
        QFETCH(bool, expireTokens);
        QFETCH(QString, storeQuery);
        QFETCH(int, status);
        // Signs in for every row; where the text has no <token>, replace() changes nothing and the
        // row's header is sent as written.
        authorization.replace(QStringLiteral("<token>"), _office->signIn());
        storeQuery.replace(QStringLiteral("<store>"), _office->store)
            .replace(QStringLiteral("<other>"), _office->otherStore);
        // Has to follow the sign-in above, so that the token put into the header is among those
        // that expire.
        if (expireTokens)
            _office->server.expireAccessTokens();
        const Answer answer =
            _office->call(QByteArrayLiteral("GET"), QStringLiteral("/pos/branches?") + storeQuery,
                          {}, authorization.toUtf8());
        QCOMPARE(answer.status, status);
        if (status != 200)
            QVERIFY(!answer.message().isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which gives the event loop that the network calls need
// without requiring a display. The moc include after it is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestBackofficeAuth)
#include "test_backoffice_auth.moc"
