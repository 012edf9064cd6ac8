// The register's HTTP session against the reference back office, over real HTTP(S).

#include "backoffice_fixture.h"
#include "support/memory_stores.h"

#include "core/http_error.h"
#include "core/pos_repository.h"
#include "core/tls_trust.h"
#include "core/wait_for.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;
using kavenori::backoffice::testing::BackOfficeFixture;

namespace {

// A register without a screen: in-memory stores and a repository working on them. Each instance
// has its own stores, so two registers in one test share no tokens.
struct Register {
    TestStores stores;
    std::shared_ptr<PosRepository> repo;

    // `stores` is declared before `repo`, so it is already built when the repository receives it.
    // Swapping the two members would break this.
    explicit Register(const QString& baseUrl)
        : repo(std::make_shared<PosRepository>(baseUrl, stores.stores)) {}

    // Reads the secure store directly, past the repository. A missing key reads as an empty
    // string, so a test that must tell "absent" from "empty" asks contains() instead.
    QString secure(const char* key) const {
        return stores.secure->values.value(QString::fromLatin1(key));
    }
};

} // namespace

// Each test starts a server of its own, so expired tokens or a changed trust setting on one server
// do not carry over to the next server.
class TestSessionWithBackOffice : public QObject {
    Q_OBJECT

private slots:
    void signInRenewAndSignOut() {
        BackOfficeFixture office;
        QVERIFY2(office.started(), qPrintable(office.startError()));
        Register till(office.server.baseUrl());

        // The two leading spaces are deliberate: they must not keep the sign-in from succeeding.
        const QJsonObject user =
            waitForTask(till.repo->login(QStringLiteral("  ") + office.email, office.password));
        QCOMPARE(user.value(QStringLiteral("stores"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("uuid"))
                     .toString(),
                 office.store);
        // Kept so that the token can be compared after the renewal, which overwrites the stored
        // one.
        const QString firstRefresh = till.secure("pos_refresh_token");
        QVERIFY(!till.secure("pos_access_token").isEmpty());
        QVERIFY(!firstRefresh.isEmpty());

        // Every access token expires: the next request renews once and goes through.
        office.server.expireAccessTokens();
        // The caller just receives the branches: the renewal happens inside the repository and
        // surfaces as neither an error nor an extra step.
        const QJsonArray branches = waitForTask(till.repo->branches(office.store));
        QCOMPARE(branches.size(), 2);
        QVERIFY(till.secure("pos_refresh_token") != firstRefresh); // rotated by the renewal

        // The register's forgotten refresh token is refused from now on.
        const QString lastRefresh = till.secure("pos_refresh_token");
        waitForTask(till.repo->logout());
        QVERIFY(!till.stores.secure->values.contains(QStringLiteral("pos_access_token")));
        // This request goes straight to the server with the token copied before the sign-out. The
        // 401 shows that logout() ended the session on the server as well as clearing the
        // register's store.
        QCOMPARE(office
                     .post(QStringLiteral("/auth/refresh"),
                           {{QStringLiteral("refreshToken"), lastRefresh}})
                     .status,
                 401);
    }

    void aRefusedSignInShowsTheServersMessageAndStoresNothing() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        Register till(office.server.baseUrl());
        // QFAIL is reached only if the wait returns normally; a refusal arrives as an HttpError
        // and skips it.
        try {
            waitForTask(till.repo->login(office.email, office.password + QStringLiteral("x")));
            QFAIL("the sign-in should be refused");
        } catch (const HttpError& failure) {
            QCOMPARE(failure.status(), std::optional<int>(401));
            QVERIFY(failure.body().contains("Identifiants invalides."));
        }
        // The whole store is checked, not just the two tokens, so login() may not save anything
        // ahead of a successful answer.
        QVERIFY(till.stores.secure->values.isEmpty());
    }

    void anotherStoreIsRefused() {
        BackOfficeFixture office;
        QVERIFY(office.started());
        Register till(office.server.baseUrl());
        waitForTask(till.repo->login(office.email, office.password));
        try {
            waitForTask(till.repo->branches(office.otherStore));
            QFAIL("another store's branches should be refused");
        } catch (const HttpError& failure) {
            // The sign-in itself is valid, so the answer is 403, a known user without the right,
            // and not the 401 of a failed sign-in.
            QCOMPARE(failure.status(), std::optional<int>(403));
        }
    }

    void httpsIsVerifiedAndTheLocalAuthorityCanBeTrusted() {
        // Declared first, so the folder holding the server's data and database is removed only
        // after the server has stopped.
        QTemporaryDir folder;
        auto options = BackOfficeFixture::testOptions();
        options.plainHttp = false;
        options.dataFolder = folder.path();
        options.databasePath = folder.filePath(QStringLiteral("office.sqlite"));
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        QVERIFY(office.server.baseUrl().startsWith(QStringLiteral("https://localhost:")));

        Register untrusting(office.server.baseUrl());
        try {
            waitForTask(untrusting.repo->login(office.email, office.password));
            QFAIL("an unknown certificate authority must be refused");
        } catch (const HttpError& failure) {
            // The TLS handshake fails before any HTTP is exchanged, so the failure carries no
            // answer and no status.
            QVERIFY(!failure.hasAnswer());
        }

        // An empty optional means success here. The refused attempt has to come first, because the
        // new trust reaches registers without being passed to them: the second one is built
        // exactly like the first.
        QCOMPARE(trustCertificateAuthorities(office.server.caCertificatePath()), std::nullopt);
        Register trusting(office.server.baseUrl());
        const QJsonObject user = waitForTask(trusting.repo->login(office.email, office.password));
        QVERIFY(!user.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSessionWithBackOffice)
#include "test_session_with_backoffice.moc"
