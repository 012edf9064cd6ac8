/*
 * Runs the repository's bootstrap, branch calls and pull of changes against a scripted server and
 * checks what is sent and what is stored. A bootstrap replaces the cached data as a whole, while a
 * pull merges changed and deleted products into the catalogue and moves the cursor on. The failure
 * cases compare the whole preferences before and after, so a partly applied answer would be seen.
 * Each test builds its own fixture, seeds the earlier state and then waits for the call to finish.
 */
#include "sync_fixture.h"

#include "core/bad_answer.h"
#include "core/http_error.h"
#include "core/json_read.h"
#include "core/products_answer.h"
#include "core/store_keys.h"

#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// The "extra" field stands for data the register has no use for here; it shows whether records are
// stored whole.
QJsonObject product(const QString& uuid, const QString& title, int price = 100) {
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("titleFr"), title},
            {QStringLiteral("price"), price},
            {QStringLiteral("extra"), QStringLiteral("kept")}};
}

// Keeps the order of the records, so comparing the result also checks their positions.
QJsonArray uuidsOf(const QJsonArray& products) {
    QJsonArray uuids;
    for (const QJsonValue& p : products)
        uuids.append(p.toObject().value(QStringLiteral("uuid")));
    return uuids;
}

} // namespace

class TestBootstrapAndPull : public QObject {
    Q_OBJECT

private slots:
    void aBootstrapStoresEverythingInOneTransaction() {
        const QJsonObject branch{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                                 {QStringLiteral("name"), QStringLiteral("Alger")}};
        // The script captures by reference, so the values it answers with must be declared before
        // the fixture and outlive it.
        SyncFixture fixture([&](const RecordedRequest&) {
            return std::optional(ScriptedAnswer::data(
                {{QStringLiteral("products"),
                  QJsonArray{product(QStringLiteral("p-1"), QStringLiteral("Café"))}},
                 {QStringLiteral("branch"), branch},
                 {QStringLiteral("cashiers"),
                  QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("c-1")}}}},
                 {QStringLiteral("cursor"), 42}}));
        });
        // Counted just before the call, so that the comparison below sees the bootstrap's own
        // transactions and nothing earlier.
        const qsizetype writesBefore = fixture.stores.preferencesBackend->applyCount();
        const CachedBootstrap stored =
            waitForTask(fixture.repo->bootstrap(QStringLiteral("s-1"), QStringLiteral("b-1")));
        QCOMPARE(stored.branch.toObject(), branch);
        // The server sent the number 42; the cursor is kept as text.
        QCOMPARE(stored.cursor, QStringLiteral("42"));
        QCOMPARE(fixture.stores.preferencesBackend->applyCount(), writesBefore + 1);

        const RecordedRequest sent = fixture.server.requests().first();
        QCOMPARE(sent.path, QStringLiteral("/api/v1/pos/bootstrap"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("storeUuid")), QStringLiteral("s-1"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("branchUuid")), QStringLiteral("b-1"));
        QCOMPARE(fixture.stores.stored(QStringLiteral("pos_cursor")), StoredValue::ofText("42"));
        // The answer has no register, and that is stored as an explicit JSON null instead of
        // leaving the key out.
        QCOMPARE(fixture.stores.stored(QStringLiteral("pos_register")),
                 StoredValue::ofText("null"));
        // A successful bootstrap is also what marks the register as activated.
        QCOMPARE(fixture.stores.stored(QStringLiteral("pos_activated")),
                 StoredValue::ofBoolean(true));
        QCOMPARE(fixture.stores.storedJson(QStringLiteral("pos_catalogue"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("extra")),
                 QJsonValue(QStringLiteral("kept")));
        // Reads the same data back from the stores, without relying on the value bootstrap()
        // returned.
        const CachedBootstrap cached = waitForTask(fixture.repo->cachedBootstrap());
        QCOMPARE(cached.branch.toObject(), branch);
        QVERIFY(cached.register_.isNull());
        QCOMPARE(cached.cashiers.size(), 1);
    }

    // The products are cut out of the answer's text and the rest decoded: whatever
    // the layout, only the data's own products are taken.
    void theProductsAreReadOutOfTheAnswerWhateverItsLayout_data() {
        QTest::addColumn<QByteArray>("body");
        // The first product's text value is x]}" once decoded. A scan that counts brackets without
        // minding strings and escaped quotes would end the list there and lose product "b".
        const QByteArray products("[{\"uuid\":\"a\",\"t\":\"x]}\\\"\"},{\"uuid\":\"b\"}]");
        QTest::newRow("compact, products first")
            << "{\"data\":{\"products\":" + products +
                   ",\"branch\":{\"uuid\":\"b-1\"},\"cursor\":7}}";
        // The branch's own "products" comes first in the text, so the first match by name is the
        // wrong one; depth has to count.
        QTest::newRow("spaced, products last, a branch with products of its own")
            << "{\n \"data\" : {\"cursor\": 7, \"branch\": {\"uuid\":\"b-1\", "
               "\"products\":[{\"uuid\":\"z\"}]},\n \"products\" : " +
                   products + " }\n}\n";
        // Here a list of the same name stands outside "data". The cursor is a text in this row and
        // a number in the others, and both must read as "7".
        QTest::newRow("products elsewhere before the data")
            << "{\"meta\":{\"products\":[1]},\"data\":{\"branch\":{\"uuid\":\"b-1\"},"
               "\"cursor\":\"7\",\"products\":" +
                   products + "}}";
        QTest::newRow("a name written with an escape (decoded whole)")
            << "{\"data\":{\"\\u0070roducts\":" + products +
                   ",\"branch\":{\"uuid\":\"b-1\"},\"cursor\":7}}";
    }

    void theProductsAreReadOutOfTheAnswerWhateverItsLayout() {
        QFETCH(QByteArray, body);
        const ProductsAnswer answer = readProductsAnswer(body);
        // An empty text means the answer is usable; otherwise it would carry a reason.
        QCOMPARE(answer.unusable, QString());
        const QJsonArray expected{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("a")},
                                              {QStringLiteral("t"), QStringLiteral("x]}\"")}},
                                  QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b")}}};
        QCOMPARE(answer.products.toArray(), expected);
        // Positions count from zero, so 1 is the second product.
        QCOMPARE(answer.products.uuid(1), QStringLiteral("b"));
        // The list must not stay in the decoded rest as well, or it would be held twice.
        QVERIFY(!answer.payload.contains(QStringLiteral("products")));
        QCOMPARE(json::uuidText(answer.payload.value(QStringLiteral("branch"))),
                 QStringLiteral("b-1"));
        QCOMPARE(json::textForm(answer.payload.value(QStringLiteral("cursor"))),
                 std::optional(QStringLiteral("7")));
    }

    // Missing fields count as empty, not as unchanged: the old product goes, cursor "17" becomes
    // an empty text and the branch becomes null. A pull behaves differently and keeps its stored
    // cursor.
    void aBootstrapWithoutProductsOrCursorEmptiesThem() {
        SyncFixture fixture(
            [](const RecordedRequest&) { return std::optional(ScriptedAnswer::data({})); });
        fixture.stores.seedJson(
            QStringLiteral("pos_catalogue"),
            QJsonArray{product(QStringLiteral("p-old"), QStringLiteral("Ancien"))});
        fixture.stores.seedText(QStringLiteral("pos_cursor"), "17");
        waitForTask(fixture.repo->bootstrap(QStringLiteral("s-1"), QStringLiteral("b-1")));
        QCOMPARE(fixture.stores.storedJson(QStringLiteral("pos_catalogue")),
                 QJsonValue(QJsonArray()));
        QCOMPARE(fixture.stores.stored(QStringLiteral("pos_cursor")), StoredValue::ofText(""));
        QCOMPARE(fixture.stores.stored(QStringLiteral("pos_branch")), StoredValue::ofText("null"));
    }

    void aFailedOrUnusableBootstrapChangesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // This row fails by its HTTP status; the others arrive with status 200 and fail on their
        // content.
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"panne"})");
        QTest::newRow("data is not a record") << 200 << QByteArray(R"({"data":[1]})");
        QTest::newRow("products is not a list")
            << 200 << QByteArray(R"({"data":{"products":{"a":1}}})");
        QTest::newRow("branch is a text") << 200 << QByteArray(R"({"data":{"branch":"b-1"}})");
        QTest::newRow("cursor is a boolean") << 200 << QByteArray(R"({"data":{"cursor":true}})");
        QTest::newRow("not JSON at all") << 200 << QByteArray("<html>");
        // The text ends inside the second product, after a complete first one. That first product
        // must not be stored on its own.
        QTest::newRow("products cut short")
            << 200 << QByteArray("{\"data\":{\"products\":[{\"uuid\":\"a\"},{\"uuid\":");
        QTest::newRow("a product that is not JSON")
            << 200 << QByteArray("{\"data\":{\"products\":[{\"uuid\":\"a\"},nope]}}");
        // The product list is well formed and the error comes after it, so nothing may be written
        // until the rest has been decoded too.
        QTest::newRow("broken after the products")
            << 200 << QByteArray("{\"data\":{\"products\":[{\"uuid\":\"a\"}],\"cursor\":}}");
    }

    void aFailedOrUnusableBootstrapChangesNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        SyncFixture fixture([&](const RecordedRequest&) {
            return std::optional(ScriptedAnswer{status, body});
        });
        fixture.stores.seedJson(
            QStringLiteral("pos_catalogue"),
            QJsonArray{product(QStringLiteral("p-old"), QStringLiteral("Ancien"))});
        // A copy of all stored values, taken after seeding, so the comparison covers every key and
        // not just the catalogue.
        const auto before = fixture.stores.preferencesBackend->values();
        // The base class is expected because the rows fail in different ways, by status or by
        // content.
        QVERIFY_THROWS_EXCEPTION(
            std::exception,
            waitForTask(fixture.repo->bootstrap(QStringLiteral("s-1"), QStringLiteral("b-1"))));
        QCOMPARE(fixture.stores.preferencesBackend->values(), before);
        // Activation belongs to the same write as the data, so a failed bootstrap leaves the
        // register not activated.
        QCOMPARE(waitForTask(fixture.repo->activated()), false);
    }

    void branchesComeInTheServersOrder() {
        // "b-2" stands before "b-1" so that sorting by uuid would be noticed.
        const QJsonArray list{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-2")}},
                              QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}}};
        SyncFixture fixture([&](const RecordedRequest&) {
            return std::optional(ScriptedAnswer::data({{QStringLiteral("branches"), list}}));
        });
        // The space in the store's uuid checks that query values are encoded on the way out and
        // arrive unchanged.
        QCOMPARE(waitForTask(fixture.repo->branches(QStringLiteral("s 1"))), list);
        QCOMPARE(
            fixture.server.requests().first().query.queryItemValue(QStringLiteral("storeUuid")),
            QStringLiteral("s 1"));
        // The script is replaced on the running server: "branches" is now a record where a list is
        // expected, which must raise BadAnswer instead of giving an empty list.
        fixture.server.setScript([](const RecordedRequest&) {
            return std::optional(
                ScriptedAnswer::data({{QStringLiteral("branches"), QJsonObject{}}}));
        });
        QVERIFY_THROWS_EXCEPTION(BadAnswer,
                                 waitForTask(fixture.repo->branches(QStringLiteral("s-1"))));
    }

    void creatingABranchSendsTheAddressOnlyWhenGiven_data() {
        QTest::addColumn<std::optional<QString>>("address");
        QTest::newRow("without address") << std::optional<QString>();
        QTest::newRow("with address") << std::optional<QString>(QStringLiteral("12 rue Didouche"));
    }

    void creatingABranchSendsTheAddressOnlyWhenGiven() {
        QFETCH(std::optional<QString>, address);
        const QJsonObject created{{QStringLiteral("uuid"), QStringLiteral("b-9")}};
        SyncFixture fixture([&](const RecordedRequest&) {
            return std::optional(ScriptedAnswer::data({{QStringLiteral("branch"), created}}));
        });
        QCOMPARE(
            waitForTask(fixture.repo->createBranch(QStringLiteral("s-1"), QStringLiteral("Oran"),
                                                   QStringLiteral("ORN"), address)),
            created);
        const RecordedRequest sent = fixture.server.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, QStringLiteral("/api/v1/pos/branches"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("storeUuid")), QStringLiteral("s-1"));
        QJsonObject expected{{QStringLiteral("name"), QStringLiteral("Oran")},
                             {QStringLiteral("code"), QStringLiteral("ORN")}};
        // The whole body is compared, so without an address the key must be absent; a null or an
        // empty text would fail.
        if (address)
            expected.insert(QStringLiteral("address"), *address);
        QCOMPARE(sent.json(), expected);
    }

    void thePullMergesChangesAndAdvancesTheCursor_data() {
        QTest::addColumn<QByteArray>("storedCursor");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QJsonArray>("uuids");
        QTest::addColumn<QByteArray>("cursor");
        // The positions the merged records say changed, when they can say it.
        QTest::addColumn<std::optional<QList<int>>>("changedPositions");
        // The seeded catalogue is p-1, p-2, p-3. p-2 is replaced at position 1 although it comes
        // second in the answer, and p-9 and p-8 are appended at 3 and 4, which gives the changed
        // positions 1, 3, 4.
        QTest::newRow("changed keeps its place, new ones go last in answer order")
            << QByteArray("5")
            << QJsonObject{{QStringLiteral("products"),
                            QJsonArray{
                                product(QStringLiteral("p-9"), QStringLiteral("Neuf")),
                                product(QStringLiteral("p-2"), QStringLiteral("Changé"), 250),
                                product(QStringLiteral("p-8"), QStringLiteral("Neuf 2"))}},
                           {QStringLiteral("cursor"), 42}}
            << QJsonArray{QStringLiteral("p-1"), QStringLiteral("p-2"), QStringLiteral("p-3"),
                          QStringLiteral("p-9"), QStringLiteral("p-8")}
            << QByteArray("42") << std::optional(QList<int>{1, 3, 4});
        // An empty list of positions says that nothing changed. It differs from no list at all,
        // which says that the change cannot be told by position.
        QTest::newRow("deleting an unknown product changes nothing; no cursor keeps the stored one")
            << QByteArray("5")
            << QJsonObject{{QStringLiteral("deletedProductUuids"),
                            QJsonArray{QStringLiteral("p-77")}}}
            << QJsonArray{QStringLiteral("p-1"), QStringLiteral("p-2"), QStringLiteral("p-3")}
            << QByteArray("5") << std::optional(QList<int>{});
        // Deletion wins over a change in the same answer. With p-1 and p-2 gone, p-3 moves from
        // position 2 to 0, so positions no longer match between the two states.
        QTest::newRow("changed and deleted in one answer: gone")
            << QByteArray("")
            << QJsonObject{{QStringLiteral("products"),
                            QJsonArray{product(QStringLiteral("p-2"), QStringLiteral("Changé"))}},
                           {QStringLiteral("deletedProductUuids"),
                            QJsonArray{QStringLiteral("p-2"), QStringLiteral("p-1")}},
                           {QStringLiteral("cursor"), QStringLiteral("c-7")}}
            << QJsonArray{QStringLiteral("p-3")} << QByteArray("c-7")
            << std::optional<QList<int>>(); // positions moved: not said
    }

    void thePullMergesChangesAndAdvancesTheCursor() {
        QFETCH(QByteArray, storedCursor);
        QFETCH(QJsonObject, answer);
        QFETCH(QJsonArray, uuids);
        QFETCH(QByteArray, cursor);
        QFETCH(std::optional<QList<int>>, changedPositions);
        SyncFixture fixture(
            [&](const RecordedRequest&) { return std::optional(ScriptedAnswer::data(answer)); });
        fixture.stores.seedJson(
            QStringLiteral("pos_catalogue"),
            QJsonArray{product(QStringLiteral("p-1"), QStringLiteral("Un")),
                       product(QStringLiteral("p-2"), QStringLiteral("Deux")),
                       product(QStringLiteral("p-3"), QStringLiteral("Trois"))});
        fixture.stores.seedJson(QStringLiteral("pos_branch"),
                                QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}});
        fixture.stores.seedText(QStringLiteral("pos_cursor"), storedCursor);
        const qsizetype writesBefore = fixture.stores.preferencesBackend->applyCount();
        Preferences& prefs = *fixture.stores.stores.preferences;
        // Must be read before the pull: changedSince() below compares the new records with this
        // earlier state.
        const ProductRecords before = waitForTask(prefs.readRecords(keys::catalogue));
        waitForTask(fixture.repo->pullChanges());

        const RecordedRequest sent = fixture.server.requests().first();
        QCOMPARE(sent.path, QStringLiteral("/api/v1/pos/changes"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("storeUuid")), QStringLiteral("s-1"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("branchUuid")), QStringLiteral("b-1"));
        // With no cursor stored the parameter is left out of the request, not sent empty.
        QCOMPARE(sent.query.hasQueryItem(QStringLiteral("cursor")), !storedCursor.isEmpty());
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("cursor")),
                 QString::fromUtf8(storedCursor));

        const QJsonArray catalogue =
            fixture.stores.storedJson(QStringLiteral("pos_catalogue")).toArray();
        QCOMPARE(uuidsOf(catalogue), uuids);
        QCOMPARE(fixture.stores.stored(QStringLiteral("pos_cursor")), StoredValue::ofText(cursor));
        // At most one, not exactly one, since a pull that changes nothing need not write.
        QVERIFY(fixture.stores.preferencesBackend->applyCount() <=
                writesBefore + 1); // one transaction
        // What changed is said, so that the screen's indexes and the store follow only that.
        const std::optional<QList<qsizetype>> said =
            waitForTask(prefs.readRecords(keys::catalogue)).changedSince(before);
        // Checks first whether positions are given at all; the comparison of the list itself makes
        // sense only when they are.
        QCOMPARE(said.has_value(), changedPositions.has_value());
        if (said)
            QCOMPARE(QList<int>(said->cbegin(), said->cend()), *changedPositions);
        // A changed record replaces the stored one whole.
        const bool p2Changed = uuidsOf(answer.value(QStringLiteral("products")).toArray())
                                   .contains(QStringLiteral("p-2"));
        // The seeded p-2 costs 100 and the pulled one 250, so a merge that kept the old record
        // would fail here.
        for (const QJsonValue& record : catalogue) {
            if (p2Changed && record.toObject().value(QStringLiteral("uuid")) ==
                                 QJsonValue(QStringLiteral("p-2")))
                QCOMPARE(record.toObject().value(QStringLiteral("price")), QJsonValue(250));
        }
    }

    // Each row takes away one condition and leaves the other two in place, so each is shown to
    // stop the pull by itself.
    void nothingIsPulledWithoutABranchAStoreOrASignIn_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<QJsonValue>("stores");
        QTest::newRow("signed out")
            << false << true
            << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("s-1")}}});
        QTest::newRow("no branch yet")
            << true << false
            << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("s-1")}}});
        QTest::newRow("no store") << true << true << QJsonValue(QJsonArray{});
    }

    void nothingIsPulledWithoutABranchAStoreOrASignIn() {
        QFETCH(bool, signedIn);
        QFETCH(bool, branch);
        QFETCH(QJsonValue, stores);
        SyncFixture fixture(
            [](const RecordedRequest&) { return std::optional(ScriptedAnswer::data({})); },
            signedIn);
        // Replaces the identity the fixture may have seeded. It is stored in the signed-out row
        // too, so what is missing there is the access token.
        QJsonObject identity = identityRecord();
        identity.insert(QStringLiteral("stores"), stores);
        fixture.stores.seedJson(QStringLiteral("pos_identity"), identity);
        if (branch)
            fixture.stores.seedJson(QStringLiteral("pos_branch"),
                                    QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}});
        // The pull ends normally: having nothing to pull for is not an error.
        waitForTask(fixture.repo->pullChanges());
        QVERIFY(fixture.server.requests().isEmpty());
    }

    // A missing list of stores is a damaged identity and raises an error, unlike the empty list
    // above, which just pulls nothing. No branch is seeded here, so the missing branch must not
    // hide the error by ending the pull early.
    void anIdentityWithoutAListOfStoresFailsThePull() {
        SyncFixture fixture(
            [](const RecordedRequest&) { return std::optional(ScriptedAnswer::data({})); });
        QJsonObject identity = identityRecord();
        identity.remove(QStringLiteral("stores"));
        fixture.stores.seedJson(QStringLiteral("pos_identity"), identity);
        QVERIFY_THROWS_EXCEPTION(std::exception, waitForTask(fixture.repo->pullChanges()));
    }

    void aFailedOrUnusablePullKeepsCatalogueAndCursor_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("maintenance") << 503 << QByteArray(R"({"message":"maintenance"})");
        // The cursor 9 in this answer is valid on its own. It must not be stored without its
        // products, or the next pull would start after changes that were never applied.
        QTest::newRow("products is not a list")
            << 200 << QByteArray(R"({"data":{"products":{"a":1},"cursor":9}})");
        // The first product is a proper record and the second the number 7; one bad entry rejects
        // the whole list.
        QTest::newRow("a product that is not a record")
            << 200 << QByteArray(R"({"data":{"products":[{"uuid":"p-1"},7],"cursor":9}})");
        QTest::newRow("products cut short")
            << 200 << QByteArray(R"({"data":{"products":[{"uuid":"p-1"},{"uuid":)");
        // The products are valid and empty, so the failure comes from the deletions. A single uuid
        // as text is not taken for a list of one.
        QTest::newRow("deletions are not a list")
            << 200 << QByteArray(R"({"data":{"products":[],"deletedProductUuids":"p-1"}})");
        QTest::newRow("not JSON at all") << 200 << QByteArray("<html>");
    }

    void aFailedOrUnusablePullKeepsCatalogueAndCursor() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        SyncFixture fixture([&](const RecordedRequest&) {
            return std::optional(ScriptedAnswer{status, body});
        });
        fixture.stores.seedJson(QStringLiteral("pos_catalogue"),
                                QJsonArray{product(QStringLiteral("p-1"), QStringLiteral("Un"))});
        fixture.stores.seedJson(QStringLiteral("pos_branch"),
                                QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}});
        fixture.stores.seedText(QStringLiteral("pos_cursor"), "5");
        const auto before = fixture.stores.preferencesBackend->values();
        // An answer with status 200 and unusable content is a BadAnswer; an error status gives an
        // HttpError. Callers can tell the two apart.
        if (status == 200)
            QVERIFY_THROWS_EXCEPTION(BadAnswer, waitForTask(fixture.repo->pullChanges()));
        else
            QVERIFY_THROWS_EXCEPTION(HttpError, waitForTask(fixture.repo->pullChanges()));
        QCOMPARE(fixture.stores.preferencesBackend->values(), before);
    }

    // The second row bootstraps the same branch again, so comparing branch uuids before and after
    // is not enough to notice that the pull is out of date.
    void aPullAnsweredAfterABootstrapIsDropped_data() {
        QTest::addColumn<QString>("bootstrapped");
        QTest::newRow("another branch") << QStringLiteral("b-2");
        QTest::newRow("the same branch again") << QStringLiteral("b-1");
    }

    void aPullAnsweredAfterABootstrapIsDropped() {
        QFETCH(QString, bootstrapped);
        // An empty optional makes the server hold the request until release() is called.
        SyncFixture fixture([](const RecordedRequest&) { return std::optional<ScriptedAnswer>(); });
        fixture.stores.seedJson(QStringLiteral("pos_branch"),
                                QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}});
        auto pulling = fixture.repo->pullChanges();
        // The request must have reached the server before the stores change; otherwise the pull
        // could read the new branch and cursor and would not be out of date.
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        // Meanwhile a bootstrap lands with its own catalogue and cursor.
        QList<Preferences::Change> switched;
        // Written straight to the preferences in one call, in place of a real bootstrap, which
        // would need an answer from the same server.
        switched.append({keys::branch, QJsonObject{{QStringLiteral("uuid"), bootstrapped}}});
        switched.append({keys::catalogue,
                         QJsonArray{product(QStringLiteral("p-b2"), QStringLiteral("Autre"))}});
        switched.append({keys::cursor, QStringLiteral("100")});
        waitForTask(fixture.stores.stores.preferences->write(switched));
        // The late answer carries another product and the cursor 6. Merging it would add p-b1 to
        // the new catalogue and move the cursor back from 100.
        fixture.server.release(ScriptedAnswer::data(
            {{QStringLiteral("products"),
              QJsonArray{product(QStringLiteral("p-b1"), QStringLiteral("Mauvaise"))}},
             {QStringLiteral("cursor"), 6}}));
        // The task can be moved but not copied. Waiting here also shows that a dropped answer ends
        // the pull without an error.
        waitForTask(std::move(pulling));
        QCOMPARE(uuidsOf(fixture.stores.storedJson(QStringLiteral("pos_catalogue")).toArray()),
                 QJsonArray{QStringLiteral("p-b2")});
        QCOMPARE(fixture.stores.stored(QStringLiteral("pos_cursor")), StoredValue::ofText("100"));
    }
};

QTEST_GUILESS_MAIN(TestBootstrapAndPull)
#include "test_bootstrap_and_pull.moc"
