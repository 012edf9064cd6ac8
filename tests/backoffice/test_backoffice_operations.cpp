// Uploading operations: sales, returns, stock adjustments and cash sessions, each
// applied once, and bad ones rejected without stopping the others.

#include "backoffice_fixture.h"

#include "backoffice/operations/sale_bounds.h"

#include <QTest>
#include <QUuid>

#include <functional>
#include <memory>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

namespace {

// The bare form with hyphens and no braces, 36 characters long. Braces would be refused, as the
// row "uuid with a brace" shows.
QString freshUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Empty when the result is no object or has no status, which equals none of "accepted",
// "duplicate" and "rejected", so a missing result fails the comparison instead of passing for one.
QString statusOf(const QJsonValue& result) {
    return result.toObject().value(QStringLiteral("status")).toString();
}

// An empty object when the result carries no sale; a check on one of its members then fails.
QJsonObject saleOf(const QJsonValue& result) {
    return result.toObject().value(QStringLiteral("sale")).toObject();
}

QString uuidOf(const QJsonObject& record) {
    return record.value(QStringLiteral("uuid")).toString();
}

// An index past the end gives an empty object, not a crash.
QJsonObject itemOf(const QJsonObject& sale, int index) {
    return sale.value(QStringLiteral("items")).toArray().at(index).toObject();
}

// Changes one member of an operation, or of its payload under "payload.".
using Breakage = std::function<void(QJsonObject& operation)>;

// Returns the change instead of making it, so a table row can hold it until the test has an
// operation to break. "uuid" changes the operation itself, "payload.items" the member items of its
// payload.
Breakage setting(const QString& member, const QJsonValue& value) {
    return [member, value](QJsonObject& operation) {
        if (!member.startsWith(u"payload.")) {
            operation.insert(member, value);
            return;
        }
        // JSON values are taken out as copies, so the changed payload has to be put back or the
        // operation would stay as it was.
        QJsonObject payload = operation.value(QStringLiteral("payload")).toObject();
        // "payload." has 8 characters; what follows them is the member's name.
        payload.insert(member.mid(8), value);
        operation.insert(QStringLiteral("payload"), payload);
    };
}

// Reaches members of the operation itself, not those of its payload.
Breakage removing(const QString& member) {
    return [member](QJsonObject& operation) {
        operation.remove(member);
    };
}

// Changes one member of the first line sold and leaves the payments alone, so a new price or
// quantity can also put the total out of step with what was paid. An undefined value removes the
// member.
Breakage settingFirstItem(const QString& member, const QJsonValue& value) {
    return [member, value](QJsonObject& operation) {
        QJsonObject payload = operation.value(QStringLiteral("payload")).toObject();
        QJsonArray items = payload.value(QStringLiteral("items")).toArray();
        QJsonObject item = items.at(0).toObject();
        if (value.isUndefined())
            item.remove(member);
        else
            item.insert(member, value);
        // Three copies were taken out, one inside the other, so they go back from the inside out:
        // the item into the list, the list into the payload, the payload into the operation.
        items.replace(0, item);
        payload.insert(QStringLiteral("items"), items);
        operation.insert(QStringLiteral("payload"), payload);
    };
}

} // namespace

// Lets a Breakage travel through a test table's column and QFETCH. It has to stand at global scope
// and ahead of the tests that use the type.
Q_DECLARE_METATYPE(Breakage)

class TestBackofficeOperations : public QObject {
    Q_OBJECT

    std::unique_ptr<BackOfficeFixture> _office;
    // Belongs to the current fixture; init() signs in anew because the next test has another
    // server.
    QString _token;

    // What is left of the simple product at the first branch, which starts at 10 in every test.
    qint64 simpleStock() const {
        return _office->server.stock(_office->branch, _office->simpleProduct);
    }
    // Sends the operations in one request, as the signed-in user. Another status than 200 is only
    // logged here, with the server's message, so that the log explains why the caller's check of
    // the results then fails.
    QJsonArray upload(const QJsonArray& operations) {
        const Answer answer = _office->upload(operations, _token);
        if (answer.status != 200)
            qWarning("upload answered %d: %s", answer.status, qPrintable(answer.message()));
        return answer.results();
    }

private slots:
    // Runs before each test and before each row of a table, so no stock, sale number or recorded
    // operation carries over. The numbers expected below all start from here: 10 of the simple
    // product and 5 of the second variant, both at the first branch.
    void init() {
        _office = std::make_unique<BackOfficeFixture>();
        QVERIFY2(_office->started(), qPrintable(_office->startError()));
        _token = _office->signIn();
        _office->server.setStock(_office->branch, _office->simpleProduct, {}, 10);
        _office->server.setStock(_office->branch, _office->variableProduct, _office->secondVariant,
                                 5);
    }

    void acceptedSaleLowersStockAndAnswersTheSale() {
        // The lines come to 3 × 450 + 2 × 1400 = 4150, and the discount of 150 leaves 4000.
        const QJsonObject operation =
            _office->sale({{_office->simpleProduct, {}, 3, 450},
                           {_office->variableProduct, _office->secondVariant, 2, 1400}},
                          150);
        const QJsonArray results = upload({operation});
        QCOMPARE(results.size(), 1);
        // The result carries the uuid of the operation, which is how a till matches answers to
        // what it sent; the sale has a uuid of its own, checked below.
        QCOMPARE(results.at(0).toObject().value(QStringLiteral("uuid")).toString(),
                 uuidOf(operation));
        QCOMPARE(statusOf(results.at(0)), QStringLiteral("accepted"));

        const QJsonObject sale = saleOf(results.at(0));
        QCOMPARE(sale.value(QStringLiteral("saleNumber")).toString(), QStringLiteral("V-000001"));
        QCOMPARE(sale.value(QStringLiteral("totalAmount")).toInteger(), 3 * 450 + 2 * 1400 - 150);
        QCOMPARE(sale.value(QStringLiteral("stockConflict")), QJsonValue(false));
        QCOMPARE(sale.value(QStringLiteral("branchUuid")).toString(), _office->branch);
        QCOMPARE(sale.value(QStringLiteral("registerUuid")).toString(),
                 _office->server.registerOf(_office->branch));
        QCOMPARE(sale.value(QStringLiteral("occurredAt")),
                 operation.value(QStringLiteral("occurredAt")));
        QVERIFY(!uuidOf(sale).isEmpty() && uuidOf(sale) != uuidOf(operation));
        const QJsonObject first = itemOf(sale, 0);
        const QJsonObject second = itemOf(sale, 1);
        QCOMPARE(first.value(QStringLiteral("productUuid")).toString(), _office->simpleProduct);
        // Present and null for a product without variants. A member left out would be undefined,
        // which is not equal to null.
        QCOMPARE(first.value(QStringLiteral("variantUuid")), QJsonValue::Null);
        QCOMPARE(first.value(QStringLiteral("quantity")).toInteger(), 3);
        QCOMPARE(second.value(QStringLiteral("variantUuid")).toString(), _office->secondVariant);
        QCOMPARE(second.value(QStringLiteral("unitPrice")).toInteger(), 1400);
        QVERIFY(!uuidOf(first).isEmpty() && uuidOf(first) != uuidOf(second));

        // 10 - 3 = 7 for the simple product and 5 - 2 = 3 for the variant; the second branch,
        // where nothing was sold, stays at 0.
        QCOMPARE(simpleStock(), 7);
        QCOMPARE(_office->server.stock(_office->branch, _office->variableProduct,
                                       _office->secondVariant),
                 3);
        QCOMPARE(_office->server.stock(_office->secondBranch, _office->simpleProduct), 0);
        QCOMPARE(_office->server.recordedOperationCount(uuidOf(operation)), 1);

        // The next sale takes the next number. Its line names only the product and leaves the rest
        // to the fixture's defaults.
        const QJsonObject next = saleOf(upload({_office->sale({{_office->simpleProduct}})}).at(0));
        QCOMPARE(next.value(QStringLiteral("saleNumber")).toString(), QStringLiteral("V-000002"));
    }

    // A till that never received the answer can send the operation again: it is told of the
    // duplicate and gets the sale, but nothing is sold twice.
    void theSameOperationAgainIsADuplicateWithTheSameSale() {
        const QJsonObject operation = _office->sale({{_office->simpleProduct, {}, 2, 450}});
        const QJsonObject sale = saleOf(upload({operation}).at(0));

        // Sent twice within one request as well, so the check must hold between operations of the
        // same upload and not only between requests.
        const QJsonArray again = upload({operation, operation});
        QCOMPARE(again.size(), 2);
        for (const QJsonValue& result : again) {
            QCOMPARE(statusOf(result), QStringLiteral("duplicate"));
            // The whole sale is compared, number and uuid included, so a repeat may neither draw a
            // new sale number nor build a second sale.
            QCOMPARE(saleOf(result), sale);
        }
        // Three sendings of a sale of 2 lower the stock once: 10 - 2 = 8.
        QCOMPARE(simpleStock(), 8);
        QCOMPARE(_office->server.recordedOperationCount(uuidOf(operation)), 1);
    }

    void anOperationWithoutStoreIsFiledUnderTheRequestsStore() {
        QJsonObject operation = _office->sale({{_office->simpleProduct, {}, 1, 450}});
        // Only the operation loses its store; the request still names one, and the sale has to end
        // up there.
        operation.remove(QStringLiteral("storeUuid"));
        QCOMPARE(statusOf(upload({operation}).at(0)), QStringLiteral("accepted"));
        QCOMPARE(simpleStock(), 9);
    }

    // The sale is kept although only 10 were there: it is marked as a conflict and the stock goes
    // to 10 - 12 = -2. A rejected sale would give an empty object here and fail the first check.
    void sellingMoreThanTheStockIsAConflict() {
        const QJsonObject sale =
            saleOf(upload({_office->sale({{_office->simpleProduct, {}, 12, 450}})}).at(0));
        QCOMPARE(sale.value(QStringLiteral("stockConflict")), QJsonValue(true));
        QCOMPARE(simpleStock(), -2);
    }

    // The sale has 3 units. A return passes when it names an item of that sale, has at least 1
    // unit, and together with the earlier returns does not exceed 3: after {2}, 1 more makes 3 and
    // passes, 2 more make 4 and do not.
    void returns_data() {
        QTest::addColumn<QList<qint64>>("earlierReturns");
        QTest::addColumn<QString>("target"); // "item", "other sale's item" or "unknown sale"
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<bool>("accepted");
        const QString item = QStringLiteral("item");
        QTest::newRow("all of it") << QList<qint64>{} << item << qint64(3) << true;
        QTest::newRow("more than sold") << QList<qint64>{} << item << qint64(4) << false;
        QTest::newRow("the rest after a part") << QList<qint64>{2} << item << qint64(1) << true;
        QTest::newRow("past the rest") << QList<qint64>{2} << item << qint64(2) << false;
        QTest::newRow("after it all came back")
            << QList<qint64>{1, 2} << item << qint64(1) << false;
        QTest::newRow("item of another sale")
            << QList<qint64>{} << QStringLiteral("other sale's item") << qint64(1) << false;
        QTest::newRow("unknown sale")
            << QList<qint64>{} << QStringLiteral("unknown sale") << qint64(1) << false;
        QTest::newRow("zero") << QList<qint64>{} << item << qint64(0) << false;
    }

    // A sale of 3, earlier returns at the branch, then one at the second branch: stock
    // comes back where returned.
    void returns() {
        QFETCH(QList<qint64>, earlierReturns);
        QFETCH(QString, target);
        QFETCH(qint64, quantity);
        QFETCH(bool, accepted);
        const QJsonObject sale =
            saleOf(upload({_office->sale({{_office->simpleProduct, {}, 3, 450}})}).at(0));
        // Gives the row "other sale's item" a real item to name. Together the two sales leave 10 -
        // 3 - 1 = 6 at the first branch.
        const QJsonObject otherSale =
            saleOf(upload({_office->sale({{_office->simpleProduct, {}, 1, 450}})}).at(0));
        const QString saleItem = uuidOf(itemOf(sale, 0));
        // Each earlier return is an operation of its own and must be accepted, or the row would
        // test another case than it says.
        for (const qint64 earlier : earlierReturns)
            QCOMPARE(statusOf(upload({_office->saleReturn(uuidOf(sale), saleItem, earlier)}).at(0)),
                     QStringLiteral("accepted"));
        const qint64 stockBefore =
            _office->server.stock(_office->secondBranch, _office->simpleProduct);

        QJsonObject operation = _office->saleReturn(uuidOf(sale), saleItem, quantity);
        // One case names an item that exists but was sold in the other sale. The next puts the
        // item's uuid where the sale's belongs, which is a well-formed uuid that names no sale, so
        // the lookup has to refuse it and not the format check.
        if (target == u"other sale's item")
            operation = _office->saleReturn(uuidOf(sale), uuidOf(itemOf(otherSale, 0)), quantity);
        else if (target == u"unknown sale")
            operation = _office->saleReturn(saleItem, saleItem, quantity);
        // Branch and register change together, because a register of another branch is refused in
        // its own right and would hide the check on the return.
        operation.insert(QStringLiteral("branchUuid"), _office->secondBranch);
        operation.insert(QStringLiteral("registerUuid"),
                         _office->server.registerOf(_office->secondBranch));
        const QJsonObject result = upload({operation}).at(0).toObject();

        QCOMPARE(statusOf(result),
                 accepted ? QStringLiteral("accepted") : QStringLiteral("rejected"));
        // A message comes with a rejection and only then.
        QCOMPARE(result.contains(QStringLiteral("message")), !accepted);
        // The units come back at the branch that took them, not at the one that sold them, and a
        // rejected return moves nothing.
        QCOMPARE(_office->server.stock(_office->secondBranch, _office->simpleProduct),
                 stockBefore + (accepted ? quantity : 0));
        qint64 returnedEarlier = 0;
        for (const qint64 earlier : earlierReturns)
            returnedEarlier += earlier;
        // The first branch gets back the earlier returns alone: with {2} it holds 6 + 2 = 8,
        // whatever became of the last return.
        QCOMPARE(simpleStock(), 6 + returnedEarlier);
    }

    // Each row is one way to spoil a good sale of one unit at 450, with a piece of the message
    // expected for it: the name of the field at fault, or some words of the French text.
    void badOperationsAreRejectedWhileTheOthersGoThrough_data() {
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<QString>("reason"); // part of the expected message
        // Whether the answer can repeat the operation's uuid. It is false where the uuid is
        // missing or not text; the answer then has null in its place.
        QTest::addColumn<bool>("uuidReadable");
        const auto row = [](const char* name, const Breakage& breakage, const char* reason,
                            bool uuidReadable = true) {
            QTest::newRow(name) << breakage << QString::fromUtf8(reason) << uuidReadable;
        };
        // For breakages that need the fixture, which init() creates anew for every row.
        const auto withOffice =
            [this](const std::function<void(QJsonObject&, BackOfficeFixture&)>& breakage) {
                // Looks up _office when the breakage runs and not when the row is built. The table
                // is filled before init() has made the fixture for its first row, so a fixture
                // taken here would not be the one under test.
                return Breakage(
                    [this, breakage](QJsonObject& operation) { breakage(operation, *_office); });
            };
        // Replaces the payments by a single one. The sale costs 450, so 449 is short by the least
        // amount possible.
        const auto payments = [](const char* method, qint64 amount) {
            return setting(
                QStringLiteral("payload.payments"),
                QJsonArray{QJsonObject{{QStringLiteral("method"), QString::fromUtf8(method)},
                                       {QStringLiteral("amount"), amount}}});
        };
        row("no uuid", removing(QStringLiteral("uuid")), "uuid", false);
        row("uuid not text", setting(QStringLiteral("uuid"), 42), "uuid", false);
        // Text, but no uuid: the operation is rejected, yet the answer repeats the text as it was
        // sent, so the sender can still find the operation it belongs to. That holds for 100,000
        // characters too.
        const auto unreadableUuid = [&](const char* name, const QString& uuid) {
            QTest::newRow(name) << setting(QStringLiteral("uuid"), uuid) << QStringLiteral("uuid")
                                << true;
        };
        unreadableUuid("uuid of one letter", QStringLiteral("x"));
        // A text of one NUL character, which is not the same as an empty text.
        unreadableUuid("uuid of a NUL", QString(QChar(0)));
        unreadableUuid("uuid of 100,000 characters", QString(100000, u'a'));
        // The brace takes the place of the first digit, so the length stays at 36 and a check of
        // the length alone would let it through.
        unreadableUuid("uuid with a brace", QStringLiteral("{") + freshUuid().mid(1));
        row("branch not a uuid", setting(QStringLiteral("branchUuid"), QStringLiteral("ALG")),
            "branchUuid");
        row("store not a uuid", setting(QStringLiteral("storeUuid"), QStringLiteral("Boutique")),
            "storeUuid");
        row("line uuid of any text",
            settingFirstItem(QStringLiteral("lineUuid"), QStringLiteral("l")), "lineUuid");
        // Each of these values leaves the accepted form in one respect. That form is a date and a
        // time down to the second, with up to nine fractional digits and no zone.
        const auto occurredAt = [&](const char* name, const char* value) {
            row(name, setting(QStringLiteral("occurredAt"), QString::fromLatin1(value)),
                "occurredAt");
        };
        occurredAt("occurredAt a date only", "2024-01-01");
        // One digit more than the nine that timestampsTakeZeroToNineFractionalDigits() sees
        // accepted.
        occurredAt("occurredAt with ten fractional digits", "2024-05-01T09:05:03.0071234567");
        occurredAt("occurredAt with a point and no digits", "2024-05-01T09:05:03.");
        occurredAt("occurredAt with a comma", "2024-05-01T09:05:03,007");
        // A zone is refused even where it is UTC; the same time without the Z is well formed.
        occurredAt("occurredAt in UTC", "2024-05-01T09:05:03.007Z");
        occurredAt("occurredAt with an offset", "2024-05-01T09:05:03.007+01:00");
        // Right in form but not in the calendar, so matching the pattern is not enough.
        occurredAt("occurredAt on the 30th of February", "2024-02-30T09:05:03.007");
        occurredAt("occurredAt at 24 o'clock", "2024-05-01T24:00:00.000");
        row("unknown type", setting(QStringLiteral("type"), QStringLiteral("refund")), "type");
        row("no type", removing(QStringLiteral("type")), "type");
        row("payload not an object", setting(QStringLiteral("payload"), QJsonArray{}), "payload");
        row("occurredAt not a date", setting(QStringLiteral("occurredAt"), QStringLiteral("hier")),
            "occurredAt");
        // The uuid of a store that exists, so it passes as a uuid and has to be refused because
        // the request is for another store.
        row("another store", withOffice([](QJsonObject& o, BackOfficeFixture& f) {
                o.insert(QStringLiteral("storeUuid"), f.otherStore);
            }),
            "autre boutique");
        row("branch of another store", withOffice([](QJsonObject& o, BackOfficeFixture& f) {
                o.insert(QStringLiteral("branchUuid"), f.foreignBranch);
            }),
            "Agence inconnue");
        // The register belongs to the same store, and only its branch is wrong, so checking the
        // store would not be enough.
        row("register of another branch", withOffice([](QJsonObject& o, BackOfficeFixture& f) {
                o.insert(QStringLiteral("registerUuid"), f.server.registerOf(f.secondBranch));
            }),
            "Caisse inconnue");
        // Well formed but known to nobody, so the message speaks of the cashier. The row after it
        // has a malformed uuid and gets the field's name instead.
        row("unknown cashier", setting(QStringLiteral("cashierUuid"), freshUuid()),
            "Caissier inconnu");
        row("cashier not a uuid", setting(QStringLiteral("cashierUuid"), QStringLiteral("c-1")),
            "cashierUuid");
        row("unknown product", settingFirstItem(QStringLiteral("productUuid"), freshUuid()),
            "Produit inconnu");
        // settingFirstItem() only returns the change, so it is called at once on the operation.
        row("variant of a simple product", withOffice([](QJsonObject& o, BackOfficeFixture& f) {
                settingFirstItem(QStringLiteral("variantUuid"), f.firstVariant)(o);
            }),
            "Déclinaison inconnue");
        // Only the product is exchanged and the line still names no variant. A sale must say which
        // one was sold, while a stock adjustment may name the variable product itself.
        row("variable product without variant",
            withOffice([](QJsonObject& o, BackOfficeFixture& f) {
                settingFirstItem(QStringLiteral("productUuid"), f.variableProduct)(o);
            }),
            "variantUuid");
        row("zero quantity", settingFirstItem(QStringLiteral("quantity"), 0), "quantity");
        row("fractional quantity", settingFirstItem(QStringLiteral("quantity"), 1.5), "quantity");
        row("quantity as text", settingFirstItem(QStringLiteral("quantity"), QStringLiteral("2")),
            "quantity");
        // Undefined makes settingFirstItem() remove the member instead of setting it.
        row("no line uuid", settingFirstItem(QStringLiteral("lineUuid"), QJsonValue::Undefined),
            "lineUuid");
        row("no items", setting(QStringLiteral("payload.items"), QJsonArray{}), "aucun article");
        row("payments short of the total", payments("CASH", 449), "paiements");
        row("unknown payment method", payments("CHEQUE", 450), "method");
        row("negative payment", payments("CASH", -450), "amount");
        // One above the 450 the line costs, which would bring the total below zero.
        row("discount above the total", setting(QStringLiteral("payload.discountTotal"), 451),
            "remise");
        // 4e15 alone is still a whole number that JSON keeps exactly, but 3 × 4e15 = 1.2e16 lies
        // past 2^53, about 9.007e15. The product has to be bounded, not just each factor.
        row(
            "amounts past any limit",
            [](QJsonObject& o) {
                settingFirstItem(QStringLiteral("quantity"), 3)(o);
                settingFirstItem(QStringLiteral("unitPrice"), 4e15)(o);
            },
            "hors limites");
        // With a price of 0 and no payments, the total and the amount paid agree at 0 however many
        // units there are, so only the quantity is left to object to.
        const auto freeUnits = [](qint64 quantity) {
            return [quantity](QJsonObject& o) {
                settingFirstItem(QStringLiteral("quantity"), double(quantity))(o);
                settingFirstItem(QStringLiteral("unitPrice"), 0)(o);
                setting(QStringLiteral("payload.payments"), QJsonArray{})(o);
            };
        };
        // 9007199254740991, the largest whole number up to which a double holds each one exactly.
        // It is read without loss and must be refused for its size.
        row("2^53 - 1 units at 0 DA", freeUnits((qint64(1) << 53) - 1), "quantity");
        row("a line past its units", freeUnits(maxLineQuantity + 1), "quantity");
        // Repeats the first line, its lineUuid included, at a price of 0, so no amount can be the
        // reason for the refusal.
        const auto copiesOfTheLine = [](qsizetype count, qint64 quantity) {
            return [count, quantity](QJsonObject& o) {
                settingFirstItem(QStringLiteral("quantity"), double(quantity))(o);
                settingFirstItem(QStringLiteral("unitPrice"), 0)(o);
                setting(QStringLiteral("payload.payments"), QJsonArray{})(o);
                QJsonObject payload = o.value(QStringLiteral("payload")).toObject();
                // Taken only after the quantity and the price have been set on it, so that the
                // copies carry both.
                const QJsonValue line = payload.value(QStringLiteral("items")).toArray().at(0);
                QJsonArray items;
                for (qsizetype i = 0; i < count; ++i)
                    items.append(line);
                payload.insert(QStringLiteral("items"), items);
                o.insert(QStringLiteral("payload"), payload);
            };
        };
        // Each line stays at its own limit and only their sum is too large. With limits of 1000
        // and 100 it would be 1000 / 100 + 1 = 11 lines, 1100 units in all.
        row("a sale past its units",
            copiesOfTheLine(maxSaleUnits / maxLineQuantity + 1, maxLineQuantity), "unités en tout");
        // One unit to a line, so it is the number of lines that passes its limit, by one.
        row("a sale past its lines", copiesOfTheLine(maxSaleLines + 1, 1), "articles");
        // Two units at just over half the limit come to more than the limit, whether it is even or
        // odd: from 1000 or from 1001 the price would be 501 and the total 1002.
        row(
            "a sale past its amount",
            [](QJsonObject& o) {
                settingFirstItem(QStringLiteral("quantity"), 2)(o);
                settingFirstItem(QStringLiteral("unitPrice"), double(maxSaleAmount / 2 + 1))(o);
            },
            "hors limites");
    }

    // The broken copy of a sale of one coffee sits between two good sales.
    void badOperationsAreRejectedWhileTheOthersGoThrough() {
        QFETCH(Breakage, breakage);
        QFETCH(QString, reason);
        QFETCH(bool, uuidReadable);
        QJsonObject broken = _office->sale({{_office->simpleProduct, {}, 1, 450}});
        // Noted before the breakage, which may remove or replace the uuid; the last check looks
        // for a record under the original one.
        const QString brokenUuid = uuidOf(broken);
        breakage(broken);

        const QJsonArray results = upload({_office->sale({{_office->simpleProduct}}), broken,
                                           _office->sale({{_office->simpleProduct}})});
        // One result for each operation, in the order sent, also for an operation whose uuid
        // cannot be read. The checks below go by position for that reason.
        QCOMPARE(results.size(), 3);
        QCOMPARE(statusOf(results.at(0)), QStringLiteral("accepted"));
        QCOMPARE(statusOf(results.at(2)), QStringLiteral("accepted"));
        const QJsonObject rejected = results.at(1).toObject();
        QCOMPARE(statusOf(rejected), QStringLiteral("rejected"));
        const QString message = rejected.value(QStringLiteral("message")).toString();
        QVERIFY2(message.contains(reason), qPrintable(message));
        // The uuid comes back just as it was sent after the breakage, or as null when there was no
        // text to send back.
        QCOMPARE(rejected.value(QStringLiteral("uuid")), uuidReadable
                                                             ? broken.value(QStringLiteral("uuid"))
                                                             : QJsonValue(QJsonValue::Null));
        // The two good sales take one unit each, 10 - 2 = 8, and the broken one between them takes
        // nothing.
        QCOMPARE(simpleStock(), 8);
        // A rejected operation is not recorded, which is what lets it be sent again under the same
        // uuid once it has been put right.
        QCOMPARE(_office->server.recordedOperationCount(brokenUuid), 0);
    }

    void aRejectedOperationIsCheckedAfreshWhenSentAgain() {
        QJsonObject operation = _office->sale({{_office->simpleProduct, {}, 1, 450}});
        // A copy with the same uuid; only its payments are taken away. Had the rejection been
        // remembered, the good one would come back as a duplicate or as rejected.
        QJsonObject unpaid = operation;
        setting(QStringLiteral("payload.payments"), QJsonArray{})(unpaid);
        QCOMPARE(statusOf(upload({unpaid}).at(0)), QStringLiteral("rejected"));
        QCOMPARE(statusOf(upload({operation}).at(0)), QStringLiteral("accepted"));
        // Only the accepted sending counts: 10 - 1 = 9.
        QCOMPARE(simpleStock(), 9);
    }

    // An adjustment may bring the stock below zero, as -12 from 10 gives -2, but it has to be a
    // whole number other than 0; the last two rows are refused and leave the 10 as it was.
    void stockAdjustments_data() {
        QTest::addColumn<QJsonValue>("delta");
        QTest::addColumn<QString>(
            "of"); // "simple", "variant", or "variable" for the product itself
        QTest::addColumn<qint64>("stockAfter"); // the product's stockQuantity, from 10 and 5
        const QString simple = QStringLiteral("simple");
        QTest::newRow("received") << QJsonValue(5) << simple << qint64(15);
        QTest::newRow("written off") << QJsonValue(-12) << simple << qint64(-2);
        QTest::newRow("of a variant") << QJsonValue(-1) << QStringLiteral("variant") << qint64(4);
        // The product's own row gets the 3 while its variants still hold 5, and stockQuantity is
        // the sum of both, 8.
        QTest::newRow("of a variable product itself")
            << QJsonValue(3) << QStringLiteral("variable") << qint64(8);
        QTest::newRow("zero") << QJsonValue(0) << simple << qint64(10);
        QTest::newRow("fractional") << QJsonValue(2.5) << simple << qint64(10);
    }

    void stockAdjustments() {
        QFETCH(QJsonValue, delta);
        QFETCH(QString, of);
        QFETCH(qint64, stockAfter);
        // The row "variant" uses the variable product as well; what sets it apart is the
        // variantUuid added to the payload.
        const QString product = of == u"simple" ? _office->simpleProduct : _office->variableProduct;
        QJsonObject payload{{QStringLiteral("delta"), delta},
                            {QStringLiteral("productUuid"), product}};
        if (of == u"variant")
            payload.insert(QStringLiteral("variantUuid"), _office->secondVariant);
        const QJsonObject operation =
            _office->operation(QStringLiteral("stock_adjustment"), payload);
        // Derived from delta, so the table needs no column for it. toInteger() gives 0 for a
        // number with a fraction: 2.5 is compared with 0 and is not accepted, while -12 equals
        // itself and is.
        const bool accepted = delta.toDouble() != 0 && delta.toDouble() == delta.toInteger();
        QCOMPARE(statusOf(upload({operation}).at(0)),
                 accepted ? QStringLiteral("accepted") : QStringLiteral("rejected"));
        // Read from the product's record, whose figure for a variable product includes its
        // variants; the check after it reads the variant alone.
        QCOMPARE(_office->server.product(product, _office->branch)
                     .value(QStringLiteral("stockQuantity"))
                     .toInteger(),
                 stockAfter);
        // The variants keep their own stock whatever happens to the product's own row.
        QCOMPARE(_office->server.stock(_office->branch, _office->variableProduct,
                                       _office->secondVariant),
                 of == u"variant" ? 4 : 5);
    }

    // Stock may run from -(2^53 - 1) to 2^53 - 1, that is ±9007199254740991, and an adjustment
    // that would lead outside is rejected. Each row gives deltas in order, the status of each, and
    // the stock they leave.
    void stockStaysWithinWholeNumbersJsonKeepsExactly_data() {
        QTest::addColumn<QList<qint64>>("deltas"); // from a stock of 10
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<qint64>("stockAfter");
        const qint64 largest = (qint64(1) << 53) - 1;
        const QString accepted = QStringLiteral("accepted");
        const QString rejected = QStringLiteral("rejected");
        // From 10, largest - 10 lands exactly on the largest value and is accepted; 1 more would
        // pass it.
        QTest::newRow("up to the largest")
            << QList<qint64>{largest - 10, 1} << QStringList{accepted, rejected} << largest;
        // 10 - largest is still 10 above the smallest value, -10 reaches it, and -1 would pass it.
        QTest::newRow("down to the smallest")
            << QList<qint64>{-largest, -10, -1} << QStringList{accepted, accepted, rejected}
            << -largest;
        // This delta is already past the limit by itself, before any stock is added.
        QTest::newRow("2^53 at once")
            << QList<qint64>{largest + 1} << QStringList{rejected} << qint64(10);
        // Each would give 10 + largest and is refused. The stock stays at 10 throughout, so
        // refused deltas do not add up.
        QTest::newRow("the largest, many times")
            << QList<qint64>{largest, largest, largest} << QStringList{rejected, rejected, rejected}
            << qint64(10);
    }

    void stockStaysWithinWholeNumbersJsonKeepsExactly() {
        QFETCH(QList<qint64>, deltas);
        QFETCH(QStringList, statuses);
        QFETCH(qint64, stockAfter);
        // All deltas go up in one request, so each is checked against the stock the one before it
        // left.
        QJsonArray operations;
        for (const qint64 delta : deltas)
            operations.append(
                _office->operation(QStringLiteral("stock_adjustment"),
                                   {{QStringLiteral("productUuid"), _office->simpleProduct},
                                    {QStringLiteral("delta"), double(delta)}}));
        const QJsonArray results = upload(operations);
        QStringList seen;
        for (const QJsonValue& result : results)
            seen.append(statusOf(result));
        QCOMPARE(seen, statuses);
        QCOMPARE(simpleStock(), stockAfter);
        // The record a till receives has to show the same number, with no rounding on the way.
        const QJsonObject record = _office->server.product(_office->simpleProduct, _office->branch);
        QCOMPARE(record.value(QStringLiteral("stockQuantity")).toInteger(), stockAfter);

        // A sale past the bottom is kept as a stock conflict, and leaves the stock there.
        if (stockAfter < 0) {
            // An adjustment past the bottom is refused, but a sale has already taken place and is
            // accepted. One unit less would be -2^53, so the stock stays at the smallest value and
            // only the conflict mark tells of the shortage.
            const QJsonObject sale =
                upload({_office->sale({{_office->simpleProduct}})}).at(0).toObject();
            QCOMPARE(statusOf(sale), QStringLiteral("accepted"));
            QVERIFY(saleOf(sale).value(QStringLiteral("stockConflict")).toBool());
            QCOMPARE(simpleStock(), stockAfter);
        }
    }

    // Shorter fractions are filled up on the right, so .2 is 200 milliseconds and not 2; what lies
    // beyond the third digit is dropped from the kept text.
    void timestampsTakeZeroToNineFractionalDigits_data() {
        QTest::addColumn<QString>("occurredAt");
        QTest::addColumn<QString>("kept");
        QTest::newRow("none") << QStringLiteral("2024-05-01T02:12:47")
                              << QStringLiteral("2024-05-01T02:12:47.000");
        QTest::newRow("tenths") << QStringLiteral("2024-05-01T02:12:47.2")
                                << QStringLiteral("2024-05-01T02:12:47.200");
        QTest::newRow("milliseconds") << QStringLiteral("2024-05-01T02:12:47.274")
                                      << QStringLiteral("2024-05-01T02:12:47.274");
        QTest::newRow("microseconds") << QStringLiteral("2024-05-01T02:12:47.274123")
                                      << QStringLiteral("2024-05-01T02:12:47.274");
        QTest::newRow("nanoseconds") << QStringLiteral("2024-05-01T02:12:47.274123999")
                                     << QStringLiteral("2024-05-01T02:12:47.274");
    }

    // Kept to the millisecond, so that times sort as text in the reports.
    void timestampsTakeZeroToNineFractionalDigits() {
        QFETCH(QString, occurredAt);
        QFETCH(QString, kept);
        QJsonObject sale = _office->sale({{_office->simpleProduct}});
        sale.insert(QStringLiteral("occurredAt"), occurredAt);
        const QJsonObject result = upload({sale}).at(0).toObject();
        QCOMPARE(statusOf(result), QStringLiteral("accepted"));
        // Whatever came in, the kept text has three fractional digits and so the same 23
        // characters, which is what makes comparing it as text follow the time.
        QCOMPARE(saleOf(result).value(QStringLiteral("occurredAt")).toString(), kept);
    }

    // A till whose clock is wrong keeps its sales: the operation is stored and marked.
    void aWellFormedDateFarFromTheClockIsKeptAndMarked_data() {
        QTest::addColumn<QString>("occurredAt");
        QTest::newRow("year one") << QStringLiteral("0001-01-01T00:00:00.000");
        QTest::newRow("next century") << QStringLiteral("2124-05-01T09:05:03.007");
    }

    // Starts an office of its own, because the log has to be in the options when the server is
    // made; the one from init() was built without it.
    void aWellFormedDateFarFromTheClockIsKeptAndMarked() {
        QFETCH(QString, occurredAt);
        // Declared before the office and so destroyed after it: the server's log function writes
        // into this list for as long as the server lives.
        QStringList lines;
        ServerOptions options = BackOfficeFixture::testOptions();
        options.log = [&lines](const QString& line) {
            lines.append(line);
        };
        BackOfficeFixture office(options);
        QVERIFY2(office.started(), qPrintable(office.startError()));
        QJsonObject sale = office.sale({{office.simpleProduct}});
        sale.insert(QStringLiteral("occurredAt"), occurredAt);
        const QJsonObject result =
            office.upload({sale}, office.signIn()).results().at(0).toObject();
        QCOMPARE(statusOf(result), QStringLiteral("accepted"));
        // Kept as sent. The date is neither moved to the server's clock nor cut to some range.
        QCOMPARE(saleOf(result).value(QStringLiteral("occurredAt")).toString(), occurredAt);
        // The line may be logged after the answer has gone out, so the check is repeated for a
        // while. It must be one line, and it has to name the operation, so that the sale can be
        // found from the log.
        QTRY_VERIFY(lines.filter(QStringLiteral("far from the server's clock")).size() == 1);
        QVERIFY(lines.filter(QStringLiteral("far from the server's clock"))
                    .at(0)
                    .contains(uuidOf(sale)));
    }

    // One session goes through nine operations in a single upload, which the server has to take in
    // order, as most of the answers depend on what came before. A session opens once and closes
    // once, at the register that opened it.
    void cashSessionsOpenThenCloseOnTheirRegister() {
        const QString sessionUuid = freshUuid();
        // Each call makes a new operation about the same session. A repeated opening is therefore
        // refused because the session exists and not answered as a duplicate.
        const auto session = [this, sessionUuid](const QString& type, const QString& amountName,
                                                 qint64 amount, const QString& onBranch = {}) {
            return _office->operation(
                type, {{QStringLiteral("sessionUuid"), sessionUuid}, {amountName, amount}},
                onBranch);
        };
        const QString open = QStringLiteral("session_open");
        const QString close = QStringLiteral("session_close");
        const QString opening = QStringLiteral("openingCash");
        const QString counted = QStringLiteral("countedCash");
        // In order: closing before opening and a negative amount are refused, 5000 opens the
        // session, and opening it again is refused. The other branch may not close it, 7250 does,
        // and after that it can neither be closed again nor reopened. The last one has a malformed
        // session uuid. The refused opening with -1 must leave no trace, or the one with 5000
        // would fail.
        const QJsonArray results = upload({
            session(close, counted, 100),
            session(open, opening, -1),
            session(open, opening, 5000),
            session(open, opening, 5000),
            session(close, counted, 7000, _office->secondBranch),
            session(close, counted, 7250),
            session(close, counted, 7250),
            session(open, opening, 0),
            _office->operation(
                open, {{QStringLiteral("sessionUuid"), QStringLiteral("s-1")}, {opening, 0}}),
        });
        QStringList statuses;
        for (const QJsonValue& result : results)
            statuses.append(statusOf(result));
        QCOMPARE(statuses, (QStringList{QStringLiteral("rejected"), QStringLiteral("rejected"),
                                        QStringLiteral("accepted"), QStringLiteral("rejected"),
                                        QStringLiteral("rejected"), QStringLiteral("accepted"),
                                        QStringLiteral("rejected"), QStringLiteral("rejected"),
                                        QStringLiteral("rejected")}));
        // The last refusal is about the form of the uuid, so its message names the field.
        QVERIFY(results.last()
                    .toObject()
                    .value(QStringLiteral("message"))
                    .toString()
                    .contains(QStringLiteral("sessionUuid")));
    }

    // A register that opens a session while one is open: the earlier one is closed by the
    // opening, without a count, and still takes its count if that comes later.
    void openingASessionClosesTheRegistersEarlierOne() {
        const auto session = [this](const QString& type, const QString& uuid, qint64 amount,
                                    const QString& onBranch = {}) {
            // The type decides under which name the amount travels, as openings and closings carry
            // it differently.
            const bool opening = type == u"session_open";
            return _office->operation(
                type,
                {{QStringLiteral("sessionUuid"), uuid},
                 {opening ? QStringLiteral("openingCash") : QStringLiteral("countedCash"), amount}},
                onBranch);
        };
        const QString open = QStringLiteral("session_open");
        const QString first = freshUuid(), second = freshUuid(), elsewhere = freshUuid();
        // Kept by name because its occurredAt tells below on which day to look for the sessions.
        const QJsonObject firstOpening = session(open, first, 5000);
        // The session at the second branch opens between the two at the first, so closing simply
        // the latest or every open session would be noticed.
        const QJsonArray results =
            upload({firstOpening, session(open, elsewhere, 100, _office->secondBranch),
                    session(open, second, 6000)});
        for (const QJsonValue& result : results)
            QCOMPARE(statusOf(result), QStringLiteral("accepted"));

        // The first ten characters are the date: "2024-05-01T09:05:03.007" gives "2024-05-01".
        const QString day = firstOpening.value(QStringLiteral("occurredAt")).toString().left(10);
        // Asks the server again on each call, so a check after the later closing sees the new
        // state. A uuid not found gives an empty row.
        const auto sessionNamed = [&](const QString& uuid) {
            for (const CashSessionRow& row : _office->server.cashSessions(_office->store, day))
                if (row.uuid == uuid)
                    return row;
            return CashSessionRow{};
        };
        QVERIFY(!sessionNamed(first).closedAt.isEmpty());
        QVERIFY(sessionNamed(first).closedByNewOpening);
        // Holds no value, which is different from a count of 0: nobody has counted the drawer yet.
        QVERIFY(!sessionNamed(first).countedCash);
        QVERIFY(sessionNamed(second).closedAt.isEmpty());
        // Opening a session closes the earlier one at its own register only, not one at another
        // branch.
        QVERIFY(sessionNamed(elsewhere).closedAt.isEmpty());

        // Noted before the count arrives, to show below that the count does not move it.
        const QString closedAt = sessionNamed(first).closedAt;
        // Accepted although the session is already closed, since it was closed without a count. A
        // session closed with its count refuses a second one, as the test above shows.
        QCOMPARE(statusOf(upload({session(QStringLiteral("session_close"), first, 4800)}).at(0)),
                 QStringLiteral("accepted"));
        QCOMPARE(sessionNamed(first).countedCash, std::optional<qint64>(4800));
        // With its count the session is an ordinary closed one, so the mark goes, while the time
        // of closing stays the one the new opening gave it.
        QVERIFY(!sessionNamed(first).closedByNewOpening);
        QCOMPARE(sessionNamed(first).closedAt, closedAt);
    }
};

QTEST_GUILESS_MAIN(TestBackofficeOperations)
#include "test_backoffice_operations.moc"
