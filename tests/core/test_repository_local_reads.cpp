/*
 * Checks what PosRepository answers from the register's own stores, with no server running. Each
 * case takes a fresh TestStores, puts records in the preferences and secrets in the secure store
 * as it needs, then builds a repository on them and waits for its reads. Together they fix what a
 * missing value reads as, and how token and identity combine into being signed in.
 */
#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"

#include "core/pos_repository.h"
#include "core/wait_for.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

class TestRepositoryLocalReads : public QObject {
    Q_OBJECT

private slots:
    void aFreshRegisterReadsEveryDefault() {
        TestStores stores;
        PosRepository repo(QStringLiteral("https://example.test/api/v1"), stores.stores);
        QCOMPARE(waitForTask(repo.restore()), std::nullopt);
        QCOMPARE(waitForTask(repo.pin()), std::nullopt);
        QCOMPARE(waitForTask(repo.activated()), false);
        QCOMPARE(waitForTask(repo.pendingOperations()), QJsonArray());
        const CachedBootstrap cached = waitForTask(repo.cachedBootstrap());
        QVERIFY(cached.products.isEmpty());
        // The text of an empty list is still valid JSON, not an empty string.
        QCOMPARE(cached.products.jsonText(), QByteArray("[]"));
        QCOMPARE(cached.cashiers, QJsonArray());
        QVERIFY(cached.branch.isNull());
        QVERIFY(cached.register_.isNull());
    }

    void theIdentityCountsOnlyWithAnAccessToken() {
        TestStores stores;
        stores.seedJson(QStringLiteral("pos_identity"), identityRecord(QStringLiteral("u-7")));
        // The key ends in the identity's id, so the PIN can be found only through the stored
        // identity.
        stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-7"), QStringLiteral("0123"));
        PosRepository repo(QStringLiteral("https://example.test/api/v1"), stores.stores);

        // Signed out, yet the lock screen still finds the PIN.
        QCOMPARE(waitForTask(repo.restore()), std::nullopt);
        QCOMPARE(waitForTask(repo.pin()), std::optional<QString>(QStringLiteral("0123")));

        // The same repository now finds the identity, so restore() reads the stores at each call
        // and does not keep its first answer.
        stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("t"));
        QCOMPARE(waitForTask(repo.restore()), std::optional(identityRecord(QStringLiteral("u-7"))));
    }

    // Keeps two states apart: nullopt means signed out, while an empty object means signed in with
    // no identity record stored.
    void aTokenWithoutIdentityRestoresTheEmptyRecord() {
        TestStores stores;
        stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("t"));
        PosRepository repo(QStringLiteral("https://example.test/api/v1"), stores.stores);
        QCOMPARE(waitForTask(repo.restore()), std::optional(QJsonObject()));
    }

    void theCachedBootstrapReadsWhatTheBootstrapStored() {
        TestStores stores;
        const QJsonObject branch{{QStringLiteral("uuid"), QStringLiteral("b-1")}};
        stores.seedJson(QStringLiteral("pos_catalogue"), smallCatalogue());
        stores.seedJson(QStringLiteral("pos_branch"), branch);
        // A stored JSON null must read like a register that was never stored, as in the first
        // case.
        stores.seedText(QStringLiteral("pos_register"), "null");
        stores.seedBoolean(QStringLiteral("pos_activated"), true);
        stores.seedJson(QStringLiteral("pos_outbox"),
                        QJsonArray{QJsonObject{{QStringLiteral("uuid"), 1}}});
        PosRepository repo(QStringLiteral("https://example.test/api/v1"), stores.stores);
        const CachedBootstrap cached = waitForTask(repo.cachedBootstrap());
        QCOMPARE(cached.products.toArray(), smallCatalogue());
        QCOMPARE(cached.branch.toObject(), branch);
        QVERIFY(cached.register_.isNull());
        QCOMPARE(waitForTask(repo.activated()), true);
        QCOMPARE(waitForTask(repo.pendingOperations()).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRepositoryLocalReads)
#include "test_repository_local_reads.moc"
