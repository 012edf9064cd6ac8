// Branches, the bootstrap of a register, and the change feed that keeps it current.

#include "backoffice_fixture.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

namespace {

// Keeps the array's order and length: a record without a text uuid adds an empty string instead of
// being skipped. Comparing the result with an expected list therefore checks order, count and
// duplicates in one step.
QStringList uuidsOf(const QJsonArray& records) {
    QStringList uuids;
    for (const QJsonValue& record : records)
        uuids.append(record.toObject().value(QStringLiteral("uuid")).toString());
    return uuids;
}

// Returns the first match, or an empty object when no record has the uuid. Passed on to stockOf,
// that empty object gives -1, so a product missing from an answer fails a comparison with 0.
QJsonObject withUuid(const QJsonArray& records, const QString& uuid) {
    for (const QJsonValue& record : records)
        if (record.toObject().value(QStringLiteral("uuid")).toString() == uuid)
            return record.toObject();
    return {};
}

// A missing or non-numeric quantity reads as -1, which keeps it apart from a real 0. Stock can go
// below zero, as the sale in changesAfterACursor shows, so -1 itself is no use as an expected
// value in a test.
qint64 stockOf(const QJsonObject& record) {
    return record.value(QStringLiteral("stockQuantity")).toInteger(-1);
}

} // namespace

// Tests for the branch list, the bootstrap and the change feed. The tests create branches, delete
// products and move stock, so they rely on init giving them a new fixture and must not count on
// what an earlier test left.
class TestBackofficeCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<BackOfficeFixture> _office;
    // Belongs to the current fixture: init signs in again whenever it replaces the office.
    QString _token;

    // An empty branch still sends the parameter, as "branchUuid=" with nothing after it. The "no
    // branch" row takes this path.
    Answer bootstrap(const QString& branch) {
        return _office->get(
            _office->posPath(QStringLiteral("bootstrap"), QStringLiteral("branchUuid=") + branch),
            _token);
    }
    // A null cursor leaves the parameter out, while an empty but non-null one would be sent as
    // "cursor=". The text is appended as given, so a caller must pass a value already fit for a
    // URL, such as "%201".
    Answer changes(const QString& branch, const QString& cursor) {
        QString query = QStringLiteral("branchUuid=") + branch;
        if (!cursor.isNull())
            query += QStringLiteral("&cursor=") + cursor;
        return _office->get(_office->posPath(QStringLiteral("changes"), query), _token);
    }
    // Gives a null string when the answer has no text cursor. Handed to changes, that null would
    // quietly ask for the feed from its beginning, so a lost cursor shows up as extra products
    // rather than as an error.
    QString cursorOf(const Answer& answer) {
        return answer.data().value(QStringLiteral("cursor")).toString();
    }

private slots:
    // Qt Test runs this before each test function and again for each data row. That is why
    // createBranch can expect two branches in its refused rows although an earlier row added a
    // third.
    void init() {
        _office = std::make_unique<BackOfficeFixture>();
        QVERIFY2(_office->started(), qPrintable(_office->startError()));
        _token = _office->signIn();
    }

    // The quantities are chosen so that a mix-up shows: 7 for the simple product here against 11
    // at the second branch, and 3 and 4 for the two variants.
    void bootstrapCarriesTheBranchAndItsOwnStock() {
        BackOfficeServer& server = _office->server;
        server.setStock(_office->branch, _office->simpleProduct, {}, 7);
        server.setStock(_office->branch, _office->variableProduct, _office->firstVariant, 3);
        server.setStock(_office->branch, _office->variableProduct, _office->secondVariant, 4);
        server.setStock(_office->secondBranch, _office->simpleProduct, {}, 11);

        const Answer answer = bootstrap(_office->branch);
        QCOMPARE(answer.status, 200);
        const QJsonObject data = answer.data();
        const QJsonArray products = data.value(QStringLiteral("products")).toArray();
        QCOMPARE(uuidsOf(products),
                 (QStringList{_office->simpleProduct, _office->variableProduct}));
        const QJsonObject simple = products.at(0).toObject();
        QCOMPARE(simple.value(QStringLiteral("titleAr")).toString(),
                 QStringLiteral("قهوة مطحونة 250 غ"));
        QCOMPARE(simple.value(QStringLiteral("price")).toInteger(), 450);
        QCOMPARE(simple.value(QStringLiteral("productType")).toString(), QStringLiteral("simple"));
        QCOMPARE(stockOf(simple), 7);
        QVERIFY(simple.value(QStringLiteral("variants")).toArray().isEmpty());

        const QJsonObject variable = products.at(1).toObject();
        QCOMPARE(variable.value(QStringLiteral("productType")).toString(),
                 QStringLiteral("variable"));
        // A variable product reports the sum of its variants at this branch: 3 + 4 = 7.
        QCOMPARE(stockOf(variable), 7);
        const QJsonArray variants = variable.value(QStringLiteral("variants")).toArray();
        QCOMPARE(uuidsOf(variants), (QStringList{_office->firstVariant, _office->secondVariant}));
        QCOMPARE(stockOf(variants.at(0).toObject()), 3);
        // A variant without a price of its own leaves the key out instead of sending null or 0;
        // the second variant has its own, 1400.
        QVERIFY(!variants.at(0).toObject().contains(QStringLiteral("price")));
        QCOMPARE(variants.at(1).toObject().value(QStringLiteral("price")).toInteger(), 1400);

        const QJsonObject branch = data.value(QStringLiteral("branch")).toObject();
        QCOMPARE(branch.value(QStringLiteral("uuid")).toString(), _office->branch);
        QCOMPARE(branch.value(QStringLiteral("storeUuid")).toString(), _office->store);
        // Comparing the whole object also fails on an extra key, so a field added to the register
        // must be added here.
        QCOMPARE(data.value(QStringLiteral("register")).toObject(),
                 (QJsonObject{{QStringLiteral("uuid"), server.registerOf(_office->branch)},
                              {QStringLiteral("name"), QStringLiteral("Caisse 1")},
                              {QStringLiteral("branchUuid"), _office->branch}}));
        QCOMPARE(data.value(QStringLiteral("cashiers")).toArray().size(), 1);
        QVERIFY(!cursorOf(answer).isEmpty());

        const QJsonArray elsewhere =
            bootstrap(_office->secondBranch).data().value(QStringLiteral("products")).toArray();
        QCOMPARE(stockOf(withUuid(elsewhere, _office->simpleProduct)), 11);
        // No variant was stocked at the second branch. The product must still be listed there with
        // 0, since a missing one would read as -1.
        QCOMPARE(stockOf(withUuid(elsewhere, _office->variableProduct)), 0);
    }

    // Qt Test calls this before init, when the fixture for these rows does not exist yet. The row
    // for another store therefore carries the marker "<foreign>", which the test body swaps for
    // the real uuid. An unknown branch and another store's branch get the same 404.
    void bootstrapRefusesBranchesOutsideTheStore_data() {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<int>("status");
        QTest::newRow("no branch") << QString() << 400;
        QTest::newRow("unknown branch")
            << QStringLiteral("4b0c0e3e-0000-4000-8000-000000000000") << 404;
        QTest::newRow("branch of another store") << QStringLiteral("<foreign>") << 404;
    }

    void bootstrapRefusesBranchesOutsideTheStore() {
        QFETCH(QString, branch);
        QFETCH(int, status);
        const Answer answer = bootstrap(branch == u"<foreign>" ? _office->foreignBranch : branch);
        QCOMPARE(answer.status, status);
        QVERIFY(!answer.message().isEmpty());
    }

    void branchesAreListedInCreationOrder() {
        const Answer answer = _office->get(_office->posPath(QStringLiteral("branches")), _token);
        QCOMPARE(answer.status, 200);
        const QJsonArray branches = answer.data().value(QStringLiteral("branches")).toArray();
        QCOMPARE(uuidsOf(branches), (QStringList{_office->branch, _office->secondBranch}));
        // Compared as a JSON value, because toString would give an empty text for null and for a
        // missing key alike. A missing key is undefined, which does not equal null.
        QCOMPARE(branches.at(0).toObject().value(QStringLiteral("address")), QJsonValue::Null);
        QCOMPARE(branches.at(1).toObject().value(QStringLiteral("address")).toString(),
                 QStringLiteral("Boulevard de la Soummam"));
        QCOMPARE(branches.at(1).toObject().value(QStringLiteral("isWebFulfillment")),
                 QJsonValue(false));
    }

    // The statuses separate three kinds of refusal: 400 for a body that does not parse, 409 for a
    // code already taken, and 422 for a field that is missing, of the wrong type or not acceptable
    // as text.
    void createBranch_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("new, trimmed")
            << QByteArray(R"({"name":" Constantine ","code":" CST ","address":"Rue Abane"})")
            << 201;
        // Codes clash without regard to case.
        QTest::newRow("code of another branch, other case")
            << QByteArray(R"({"name":"Alger 2","code":"alg"})") << 409;
        QTest::newRow("blank name") << QByteArray(R"({"name":"  ","code":"X1"})") << 422;
        QTest::newRow("no code") << QByteArray(R"({"name":"Annaba"})") << 422;
        QTest::newRow("name not text") << QByteArray(R"({"name":12,"code":"X2"})") << 422;
        QTest::newRow("address not text")
            << QByteArray(R"({"name":"Annaba","code":"X3","address":5})") << 422;
        QTest::newRow("not JSON") << QByteArray("{name") << 400;
        QTest::newRow("name of 100,000 characters")
            << (R"({"code":"L1","name":")" + QByteArray(100000, 'a') + R"("})") << 422;
        QTest::newRow("name of invisible marks")
            << QByteArray(R"({"code":"L2","name":"\u200b\u200e\u2060"})") << 422;
        // After the override character the letters display from right to left, so "ertneC" would
        // be shown as "Centre" while the stored text differs.
        QTest::newRow("name reordered by a bidi override")
            << QByteArray(R"({"code":"L3","name":"Alger \u202eertneC"})") << 422;
        QTest::newRow("name with a control character")
            << QByteArray(R"({"code":"L4","name":"Alger\u0007"})") << 422;
        QTest::newRow("code of 33 characters")
            << (R"({"name":"Annaba","code":")" + QByteArray(33, 'C') + R"("})") << 422;
        // The \n reaches the server as a JSON escape. A real line break inside the string would
        // make the body invalid JSON and test the 400 path instead.
        QTest::newRow("address on two lines")
            << QByteArray(R"({"name":"Annaba","code":"L5","address":"1 rue\nAnnaba"})") << 422;
    }

    void createBranch() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const Answer answer =
            _office->call(QByteArrayLiteral("POST"), _office->posPath(QStringLiteral("branches")),
                          body, "Bearer " + _token.toUtf8());
        QCOMPARE(answer.status, status);
        // Read back after the attempt, for both outcomes: a refusal must leave the list as it was,
        // and a success must add to its end.
        const QJsonArray branches =
            _office->get(_office->posPath(QStringLiteral("branches")), _token)
                .data()
                .value(QStringLiteral("branches"))
                .toArray();
        if (status != 201) {
            QVERIFY(!answer.message().isEmpty());
            if (status == 422) // the message names the field
                QVERIFY2(answer.message().contains(QStringLiteral("« ")),
                         qPrintable(answer.message()));
            QCOMPARE(branches.size(), 2);
            return;
        }
        const QJsonObject created = answer.data().value(QStringLiteral("branch")).toObject();
        QCOMPARE(created.value(QStringLiteral("name")).toString(), QStringLiteral("Constantine"));
        QCOMPARE(created.value(QStringLiteral("code")).toString(), QStringLiteral("CST"));
        QCOMPARE(created.value(QStringLiteral("storeUuid")).toString(), _office->store);
        // The answer to the creation and the list must describe the branch identically, field for
        // field.
        QCOMPARE(branches.last().toObject(), created);
        const QString uuid = created.value(QStringLiteral("uuid")).toString();
        // A new branch comes with its register, so it can be bootstrapped at once.
        QVERIFY(!_office->server.registerOf(uuid).isEmpty());
        QCOMPARE(bootstrap(uuid).status, 200);
    }

    // Created, repriced, sold from, and deleted products each come once, in the order of
    // their last change; stock moved at another branch does not show.
    void changesAfterACursor() {
        BackOfficeServer& server = _office->server;
        // Must be taken before the edits below, since the feed reports what changed after it.
        const QString cursor = cursorOf(bootstrap(_office->branch));
        const QString created = server.createProduct(
            _office->store, {{QStringLiteral("titleFr"), QStringLiteral("Thé vert")},
                             {QStringLiteral("price"), 220}});
        // Created and deleted after the same cursor, so it must appear among the deleted uuids and
        // not among the products.
        const QString doomed = server.createProduct(_office->store, {});
        server.setStock(_office->secondBranch, _office->variableProduct, _office->firstVariant, 9);
        // Repriced here and sold from just below: two changes that must give one entry, placed by
        // the later one.
        server.updateProductPrice(_office->simpleProduct, 500);
        const Answer sold =
            _office->upload({_office->sale({{_office->simpleProduct, {}, 2, 500}})}, _token);
        QCOMPARE(sold.results().at(0).toObject().value(QStringLiteral("status")).toString(),
                 QStringLiteral("accepted"));
        server.deleteProduct(doomed);

        const Answer answer = changes(_office->branch, cursor);
        QCOMPARE(answer.status, 200);
        const QJsonArray products = answer.data().value(QStringLiteral("products")).toArray();
        QCOMPARE(uuidsOf(products), (QStringList{created, _office->simpleProduct}));
        const QJsonObject simple = products.at(1).toObject();
        QCOMPARE(simple.value(QStringLiteral("price")).toInteger(), 500);
        // No stock was set at this branch, so selling 2 takes it from 0 to -2: a sale is accepted
        // even beyond the stock.
        QCOMPARE(stockOf(simple), -2);
        QCOMPARE(answer.data().value(QStringLiteral("deletedProductUuids")).toArray(),
                 QJsonArray{doomed});

        const Answer caughtUp = changes(_office->branch, cursorOf(answer));
        QCOMPARE(caughtUp.status, 200);
        QVERIFY(caughtUp.data().value(QStringLiteral("products")).toArray().isEmpty());
        QVERIFY(caughtUp.data().value(QStringLiteral("deletedProductUuids")).toArray().isEmpty());
        // With nothing new the cursor stays put, so a register can keep polling with it.
        QCOMPARE(cursorOf(caughtUp), cursorOf(answer));

        const QJsonArray atSecondBranch = changes(_office->secondBranch, cursor)
                                              .data()
                                              .value(QStringLiteral("products"))
                                              .toArray();
        // The cursor came from the first branch's bootstrap yet works here too. The variable
        // product now shows, because its stock moved at this branch, and it precedes the simple
        // product, whose price changed later.
        QCOMPARE(uuidsOf(atSecondBranch),
                 (QStringList{created, _office->variableProduct, _office->simpleProduct}));
    }

    void changesWithoutCursorStartFromTheBeginning() {
        _office->server.deleteProduct(_office->variableProduct);
        const Answer answer = changes(_office->branch, QString());
        QCOMPARE(answer.status, 200);
        QCOMPARE(uuidsOf(answer.data().value(QStringLiteral("products")).toArray()),
                 QStringList{_office->simpleProduct});
        QCOMPARE(answer.data().value(QStringLiteral("deletedProductUuids")).toArray(),
                 QJsonArray{_office->variableProduct});
        // Reading the feed from its beginning ends at the same point as a bootstrap, so a register
        // can continue from either cursor.
        QCOMPARE(cursorOf(answer), cursorOf(bootstrap(_office->branch)));
        QCOMPARE(
            uuidsOf(bootstrap(_office->branch).data().value(QStringLiteral("products")).toArray()),
            QStringList{_office->simpleProduct});
    }

    // "999999" is well formed but lies beyond what a new fixture has reached. "%201" decodes to a
    // space and a 1, which must be refused rather than trimmed into a valid number.
    void invalidCursorsAreRefused_data() {
        QTest::addColumn<QString>("cursor");
        QTest::newRow("text") << QStringLiteral("abc");
        QTest::newRow("negative") << QStringLiteral("-1");
        QTest::newRow("not handed out yet") << QStringLiteral("999999");
        QTest::newRow("padded") << QStringLiteral("%201");
    }

    void invalidCursorsAreRefused() {
        QFETCH(QString, cursor);
        const Answer answer = changes(_office->branch, cursor);
        QCOMPARE(answer.status, 400);
        QVERIFY(!answer.message().isEmpty());
    }
};

// Supplies a main with a QCoreApplication, so the tests have an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestBackofficeCatalogue)
#include "test_backoffice_catalogue.moc"
