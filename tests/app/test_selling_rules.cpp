// The selling rules without a screen: prices, stock, the cart, payments, and what
// a scanned or typed code finds.

#include "support/catalogue_fixtures.h"

#include "app/cart.h"
#include "app/catalogue.h"
#include "app/product_codes.h"
#include "app/product_search.h"
#include "app/product_texts.h"
#include "app/scanner_layouts.h"
#include "app/selling_rules.h"
#include "app/stock_entries.h"
#include "core/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

// Data columns store their values through Qt's metatypes. The macro has to stand at global scope,
// outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QJsonObject>)
Q_DECLARE_METATYPE(kavenori::StockWarning)

namespace {

// Builds a JSON object from pairs. A key given twice keeps its last value, and an Undefined value
// leaves its key out, as QJsonObject::insert does.
QJsonObject record(std::initializer_list<std::pair<QString, QJsonValue>> fields) {
    QJsonObject object;
    for (const auto& [key, value] : fields)
        object.insert(key, value);
    return object;
}

// A field present with the value null, which is not the same as a missing field; the price rules
// are tested with both.
const QJsonValue null(QJsonValue::Null);

} // namespace

// Most tests come in pairs: a _data function lists named rows, and the function of the same name
// runs once for each. There are no members, so every test builds its own cart, records or index
// and none depends on another having run. Expected products are given as positions in the sample
// catalogue (0 is the coffee p-1, 1 the tea p-2, 8 the polo p-9), so reordering that fixture
// changes the expected results here.
class TestSellingRules : public QObject {
    Q_OBJECT

private slots:
    // The order tested is the variant's price, then the product's price, then the product's
    // priceAmount, then 0. A fraction is cut off toward zero, never rounded: 150.9 gives 150.
    void unitPrice_data() {
        QTest::addColumn<QJsonObject>("product");
        QTest::addColumn<std::optional<QJsonObject>>("variant");
        QTest::addColumn<qint64>("price");
        // Both fields are set and differ, so reading priceAmount by mistake would give 999 instead
        // of 150.
        const QJsonObject full =
            record({{QStringLiteral("price"), 150.9}, {QStringLiteral("priceAmount"), 999}});
        QTest::newRow("the product's price, truncated")
            << full << std::optional<QJsonObject>() << qint64(150);
        QTest::newRow("priceAmount where price is missing")
            << record({{QStringLiteral("priceAmount"), 320}}) << std::optional<QJsonObject>()
            << qint64(320);
        QTest::newRow("priceAmount where price is null")
            << record({{QStringLiteral("price"), null}, {QStringLiteral("priceAmount"), 320}})
            << std::optional<QJsonObject>() << qint64(320);
        QTest::newRow("neither: 0") << QJsonObject() << std::optional<QJsonObject>() << qint64(0);
        // Cutting toward zero gives -12, where rounding down would give -13.
        QTest::newRow("a negative price truncates toward zero")
            << record({{QStringLiteral("price"), -12.7}}) << std::optional<QJsonObject>()
            << qint64(-12);
        QTest::newRow("the variant's price first")
            << full << std::optional(record({{QStringLiteral("price"), 1600}})) << qint64(1600);
        QTest::newRow("a variant without price: the product's")
            << full << std::optional(QJsonObject()) << qint64(150);
        // The product has no price, so its own priceAmount of 70 is used; 5000 would mean the
        // variant's had been read.
        QTest::newRow("the variant's priceAmount is never read")
            << record({{QStringLiteral("priceAmount"), 70}})
            << std::optional(record({{QStringLiteral("priceAmount"), 5000}})) << qint64(70);
        // Only a missing or null price falls back to priceAmount. The text "150" is neither, and
        // it is not parsed as a number, so the result is 0 and not 70.
        QTest::newRow("a price that is text counts as 0, not as missing")
            << record({{QStringLiteral("price"), QStringLiteral("150")},
                       {QStringLiteral("priceAmount"), 70}})
            << std::optional<QJsonObject>() << qint64(0);
    }

    void unitPrice() {
        QFETCH(QJsonObject, product);
        QFETCH(std::optional<QJsonObject>, variant);
        QFETCH(qint64, price);
        // The slot has the same name as the function it tests and hides it, so the call needs its
        // namespace.
        QCOMPARE(kavenori::unitPrice(product, variant), price);
        // A cart line must give the same price as the free function, or the cart's total and the
        // sale's items could disagree.
        QCOMPARE((CartLine{product, variant, 1}.price()), price);
    }

    // Stock follows the same pattern as the price: the variant's own quantity if it has one, else
    // the product's, else 0, with fractions cut off, so 7.9 counts as 7.
    void availableStock_data() {
        QTest::addColumn<QJsonObject>("product");
        QTest::addColumn<std::optional<QJsonObject>>("variant");
        QTest::addColumn<qint64>("stock");
        const QJsonObject product = record({{QStringLiteral("stockQuantity"), 7.9}});
        QTest::newRow("the product's, truncated")
            << product << std::optional<QJsonObject>() << qint64(7);
        QTest::newRow("missing: 0") << QJsonObject() << std::optional<QJsonObject>() << qint64(0);
        QTest::newRow("the variant's own")
            << product << std::optional(record({{QStringLiteral("stockQuantity"), 2}}))
            << qint64(2);
        // An empty variant object is a variant without a quantity of its own, so it takes the
        // product's 7 rather than counting as 0.
        QTest::newRow("a variant without: the product's")
            << product << std::optional(QJsonObject()) << qint64(7);
    }

    void availableStock() {
        QFETCH(QJsonObject, product);
        QFETCH(std::optional<QJsonObject>, variant);
        QFETCH(qint64, stock);
        QCOMPARE(kavenori::availableStock(product, variant), stock);
    }

    // A line key is the product's uuid, a colon, then the variant's uuid if there is one. The
    // colon stays even without a variant, so callers that pass a key must write "p-9:" and not
    // "p-9".
    void lineKeysAndLabels() {
        const QJsonObject product = polo();
        const QJsonArray variants = product.value(QStringLiteral("variants")).toArray();
        QCOMPARE(lineKey(product, std::nullopt), QStringLiteral("p-9:"));
        QCOMPARE(lineKey(product, variants.at(0).toObject()), QStringLiteral("p-9:v-9-m"));
        // A variant without a uuid gives the same key as no variant at all, so the two would share
        // a cart line.
        QCOMPARE(lineKey(product, QJsonObject()), QStringLiteral("p-9:"));
        // A uuid recorded as a number is written out as text instead of being lost, which would
        // give ":".
        QCOMPARE(lineKey(record({{QStringLiteral("uuid"), 42}}), std::nullopt),
                 QStringLiteral("42:"));

        // The label is the first of title, name and sku that the variant has, with a dash when it
        // has none of them.
        QCOMPARE(variantLabel(record({{QStringLiteral("title"), QStringLiteral("Bleu M")},
                                      {QStringLiteral("name"), QStringLiteral("n")}})),
                 QStringLiteral("Bleu M"));
        QCOMPARE(variantLabel(record({{QStringLiteral("name"), QStringLiteral("n")},
                                      {QStringLiteral("sku"), QStringLiteral("S")}})),
                 QStringLiteral("n"));
        QCOMPARE(variantLabel(record({{QStringLiteral("sku"), QStringLiteral("S")}})),
                 QStringLiteral("S"));
        QCOMPARE(variantLabel(QJsonObject()), QStringLiteral("—"));
    }

    // Adding units: the warning each add gives, and the quantities that follow.
    void addingWarnsAboutTheLocalStock_data() {
        QTest::addColumn<QJsonValue>("stock");
        // One warning for each unit added, in order, so the length of the list is also the number
        // of adds.
        QTest::addColumn<QList<StockWarning>>("warnings");
        using W = StockWarning;
        // The first unit brings the line to 1, which the stock still covers; the second brings it
        // to 2, above 1.
        QTest::newRow("stock 1: the second unit exceeds it")
            << QJsonValue(1) << QList<W>{W::None, W::Exceeded, W::Exceeded};
        QTest::newRow("stock 2") << QJsonValue(2) << QList<W>{W::None, W::None, W::Exceeded};
        // Zero is the warning for the first unit when there is no stock. From the second unit on,
        // the line reports Exceeded like any other.
        QTest::newRow("stock 0: zero, then exceeded")
            << QJsonValue(0) << QList<W>{W::Zero, W::Exceeded};
        QTest::newRow("negative stock") << QJsonValue(-3) << QList<W>{W::Zero, W::Exceeded};
        // Undefined stands for a record without the field, which behaves like a stock of 0.
        QTest::newRow("no stock recorded")
            << QJsonValue(QJsonValue::Undefined) << QList<W>{W::Zero, W::Exceeded};
    }

    void addingWarnsAboutTheLocalStock() {
        QFETCH(QJsonValue, stock);
        QFETCH(QList<StockWarning>, warnings);
        QJsonObject product = record({{QStringLiteral("uuid"), QStringLiteral("p")}});
        // The record is left without a stock field in the Undefined row, so that the missing case
        // is what gets tested.
        if (!stock.isUndefined())
            product.insert(QStringLiteral("stockQuantity"), stock);
        Cart cart;
        for (qsizetype i = 0; i < warnings.size(); ++i) {
            QCOMPARE(cart.add(product, std::nullopt), warnings.at(i));
            // Adding the same product again raises its line's quantity and never opens a second
            // line. A warning does not hold the unit back either, so the quantity is i + 1 after
            // each add.
            QCOMPARE(cart.size(), 1);
            QCOMPARE(cart.lines().first().quantity, i + 1);
        }
    }

    void theCartKeepsItsOrderAndItsTotal() {
        // The local variable hides the fixture function of the same name, even in its own
        // initializer, so the call is written in full.
        const QJsonObject polo = kavenori::testing::polo();
        const QJsonArray variants = polo.value(QStringLiteral("variants")).toArray();
        const QJsonObject coffee = smallCatalogue().at(0).toObject();
        Cart cart;
        cart.add(coffee, std::nullopt);            // 450
        cart.add(polo, variants.at(0).toObject()); // 1600
        cart.add(polo, variants.at(1).toObject()); // 1500: the product's price
        cart.add(coffee, std::nullopt);            // same line, quantity 2
        QCOMPARE(cart.size(), 3);
        QCOMPARE(cart.lines().at(0).key(), QStringLiteral("p-1:"));
        QCOMPARE(cart.lines().at(1).key(), QStringLiteral("p-9:v-9-m"));
        QCOMPARE(cart.lines().at(2).key(), QStringLiteral("p-9:v-9-l"));
        // 900 for two coffees, 1,600 for the first variant and 1,500 for the second: 4,000.
        QCOMPARE(cart.total(), 2 * 450 + 1600 + 1500);

        // A line keeps its place when it changes; one removed and added again goes last.
        QVERIFY(!cart.increase(QStringLiteral("p-9:v-9-l"))); // 2 of 5 in stock
        // Still at position 2 after the increase.
        QCOMPARE(cart.lines().at(2).quantity, 2);
        cart.decrease(QStringLiteral("p-1:"));
        QCOMPARE(cart.lines().at(0).quantity, 1);
        // Taking a unit from a line of 1 removes the line, so no line stays in the cart with
        // quantity 0.
        cart.decrease(QStringLiteral("p-1:"));
        QCOMPARE(cart.size(), 2);
        cart.add(coffee, std::nullopt);
        QCOMPARE(cart.lines().last().key(), QStringLiteral("p-1:"));
        // One coffee at 450, one variant at 1,600 and two at 1,500: 5,050.
        QCOMPARE(cart.total(), 450 + 1600 + 2 * 1500);

        cart.clear();
        QVERIFY(cart.isEmpty());
        QCOMPARE(cart.total(), 0);
    }

    // increase returns true when the new quantity is above the stock. It reports and does not
    // refuse: the line still goes from 2 to 3.
    void increasingPastTheStockSaysSo() {
        const QJsonObject twoInStock = record(
            {{QStringLiteral("uuid"), QStringLiteral("p")}, {QStringLiteral("stockQuantity"), 2}});
        Cart cart;
        cart.add(twoInStock, std::nullopt);
        QVERIFY(!cart.increase(QStringLiteral("p:"))); // 1 to 2
        QVERIFY(cart.increase(QStringLiteral("p:")));  // 2 to 3
        QCOMPARE(cart.lines().first().quantity, 3);
        Cart noStock;
        noStock.add(record({{QStringLiteral("uuid"), QStringLiteral("q")}}), std::nullopt);
        // Without a recorded stock the limit is 0, so going from 1 to 2 is already past it.
        QVERIFY(noStock.increase(QStringLiteral("q:")));
    }

    // A sale takes out what it sold; what was added while it was stored stays.
    void aRecordedSaleTakesOutOnlyWhatItSold() {
        const QJsonObject coffee = smallCatalogue().at(0).toObject();
        const QJsonObject tea = smallCatalogue().at(1).toObject();
        Cart cart;
        cart.add(coffee, std::nullopt);
        cart.add(coffee, std::nullopt);
        // A copy of the cart as it is sold, with two coffees. Later adds change only the live
        // cart.
        const Cart sold = cart;
        cart.add(coffee, std::nullopt);
        cart.add(tea, std::nullopt);
        // Quantities are subtracted line by line: three coffees less the two sold leave one, in
        // its old place, and the tea that was not in the sale is untouched.
        cart.removeSold(sold);
        QCOMPARE(cart.size(), 2);
        QCOMPARE(cart.lines().at(0).key(), QStringLiteral("p-1:"));
        QCOMPARE(cart.lines().at(0).quantity, 1);
        QCOMPARE(cart.lines().at(1).key(), QStringLiteral("p-2:"));
        // Here the cart is also the argument, so removeSold must cope with reading the very lines
        // it is changing.
        cart.removeSold(cart);
        QVERIFY(cart.isEmpty());
    }

    // Items come in the order of the cart's lines, with the price of one unit and not of the line:
    // two polos are sent as quantity 2 at 1,600.
    void saleItemsFollowTheCart() {
        const QJsonObject polo = kavenori::testing::polo();
        Cart cart;
        cart.add(smallCatalogue().at(0).toObject(), std::nullopt);
        cart.add(polo, polo.value(QStringLiteral("variants")).toArray().at(0).toObject());
        cart.increase(QStringLiteral("p-9:v-9-m"));
        const QJsonArray items = saleItems(cart);
        QCOMPARE(items.size(), 2);
        const QJsonObject first = items.at(0).toObject();
        // Counting the keys catches a field added by mistake. Without a variant, variantUuid is
        // left out altogether, not sent as null.
        QCOMPARE(first.keys().size(), 4);
        QVERIFY(!first.contains(QStringLiteral("variantUuid")));
        QCOMPARE(first.value(QStringLiteral("productUuid")).toString(), QStringLiteral("p-1"));
        QCOMPARE(first.value(QStringLiteral("unitPrice")).toInteger(), 450);
        const QJsonObject second = items.at(1).toObject();
        QCOMPARE(second.value(QStringLiteral("variantUuid")).toString(), QStringLiteral("v-9-m"));
        QCOMPARE(second.value(QStringLiteral("quantity")).toInteger(), 2);
        QCOMPARE(second.value(QStringLiteral("unitPrice")).toInteger(), 1600);
        // 36 characters is a UUID in text form without braces; with them it would be 38.
        QCOMPARE(first.value(QStringLiteral("lineUuid")).toString().size(), 36);
        QVERIFY(first.value(QStringLiteral("lineUuid")) !=
                second.value(QStringLiteral("lineUuid")));
        QVERIFY(saleItems(cart).at(0).toObject().value(QStringLiteral("lineUuid")) !=
                first.value(QStringLiteral("lineUuid"))); // new at every checkout
    }

    // Cash comes before card, and a part of 0 gives no entry, so a sale of 0 has an empty list.
    void payments_data() {
        QTest::addColumn<qint64>("cash");
        QTest::addColumn<qint64>("card");
        QTest::addColumn<QJsonArray>("payments");
        // Writes out the JSON expected for one payment, so the rows do not rely on the function
        // under test.
        const auto pay = [](const char* method, qint64 amount) {
            return QJsonObject{{QStringLiteral("method"), QLatin1String(method)},
                               {QStringLiteral("amount"), amount}};
        };
        QTest::newRow("split: cash first")
            << qint64(700) << qint64(500) << QJsonArray{pay("CASH", 700), pay("BANK_CARD", 500)};
        QTest::newRow("cash only") << qint64(1200) << qint64(0) << QJsonArray{pay("CASH", 1200)};
        QTest::newRow("card only")
            << qint64(0) << qint64(1200) << QJsonArray{pay("BANK_CARD", 1200)};
        QTest::newRow("a sale of 0: no payment") << qint64(0) << qint64(0) << QJsonArray();
    }

    void payments() {
        QFETCH(qint64, cash);
        QFETCH(qint64, card);
        QFETCH(QJsonArray, payments);
        // JSON arrays compare in order, so the same two payments the other way round would fail.
        QCOMPARE(paymentList(cash, card), payments);
    }

    // Every row splits a total of 1,200. What remains is the total less both parts, and the split
    // is balanced only when exactly 0 remains: 700 alone leaves 500, while 1,500 leaves -300, and
    // neither is accepted.
    void theSplitMustBeExact_data() {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<bool>("balanced");
        QTest::newRow("the total in cash")
            << QStringLiteral("1200") << QStringLiteral("0") << qint64(0) << true;
        QTest::newRow("700 + 500")
            << QStringLiteral("700") << QStringLiteral("500") << qint64(0) << true;
        QTest::newRow("an empty field counts as 0")
            << QString() << QStringLiteral("1200") << qint64(0) << true;
        QTest::newRow("too little") << QStringLiteral("700") << QString() << qint64(500) << false;
        QTest::newRow("too much: negative remaining")
            << QStringLiteral("1500") << QStringLiteral("0") << qint64(-300) << false;
        // Twenty digits do not fit in a qint64, so the cash counts as 0 and the 1,200 by card
        // covers the total alone.
        QTest::newRow("beyond 64 bits counts as 0") << QStringLiteral("99999999999999999999")
                                                    << QStringLiteral("1200") << qint64(0) << true;
    }

    void theSplitMustBeExact() {
        QFETCH(QString, cash);
        QFETCH(QString, card);
        QFETCH(qint64, remaining);
        QFETCH(bool, balanced);
        // The second argument is the amount used when the text gives none, as with an empty field.
        const PaymentSplit split{1200, amountOf(cash, 0), amountOf(card, 0)};
        QCOMPARE(split.remaining(), remaining);
        QCOMPARE(split.balanced(), balanced);
    }

    // The change is the cash received less the cash part: 2,000 - 1,320 = 680. No value means
    // there is no change to state, which is kept apart from a change of 0 for the exact amount.
    void changeDue_data() {
        QTest::addColumn<qint64>("cashPart");
        QTest::addColumn<QString>("received");
        QTest::addColumn<std::optional<qint64>>("change");
        QTest::newRow("2,000 for 1,320")
            << qint64(1320) << QStringLiteral("2000") << std::optional<qint64>(680);
        QTest::newRow("the exact amount")
            << qint64(1320) << QStringLiteral("1320") << std::optional<qint64>(0);
        QTest::newRow("nothing typed") << qint64(1320) << QString() << std::optional<qint64>();
        QTest::newRow("not enough")
            << qint64(1320) << QStringLiteral("1000") << std::optional<qint64>();
        // An amount that does not fit gives no value here, whereas in the split it counts as 0.
        QTest::newRow("beyond 64 bits")
            << qint64(1320) << QStringLiteral("99999999999999999999") << std::optional<qint64>();
    }

    void changeDue() {
        QFETCH(qint64, cashPart);
        QFETCH(QString, received);
        QFETCH(std::optional<qint64>, change);
        QCOMPARE(kavenori::changeDue(cashPart, received), change);
    }

    // Results are positions: the product in the catalogue, then the variant in its list. A product
    // of -1 means nothing is found, and a variant of -1 means the product itself was matched. Case
    // and outer spaces are ignored, but accents count and the whole code or title must match.
    void codes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("variant");
        QTest::newRow("sku, any case, spaces around") << QStringLiteral("  caf-250 ") << 0 << -1;
        QTest::newRow("barcode") << QStringLiteral("6130000000028") << 1 << -1;
        QTest::newRow("a variant's barcode") << QStringLiteral("6130000000103") << 8 << 0;
        QTest::newRow("a variant's sku") << QStringLiteral("pl-bl-l") << 8 << 1;
        // Matching the product's own code leaves the variant at -1, which tells the caller that a
        // choice is still to be made.
        QTest::newRow("the product's own code of a variable product")
            << QStringLiteral("POLO") << 8 << -1;
        QTest::newRow("an exact title in Arabic") << QStringLiteral("شاي أخضر بالنعناع") << 1 << -1;
        QTest::newRow("an exact title, accents count")
            << QStringLiteral("thé vert à la menthe") << 1 << -1;
        QTest::newRow("part of a barcode finds nothing")
            << QStringLiteral("613000000002") << -1 << -1;
        QTest::newRow("an accent missing finds nothing")
            << QStringLiteral("the vert a la menthe") << -1 << -1;
        // On a French AZERTY keyboard the unshifted top row types & for 1, the double quote for 3,
        // - for 6 and à for 0, so this text reads back as 6130000000011, the coffee's barcode.
        QTest::newRow("AZERTY top row read as digits")
            << QStringLiteral("-&\"àààààààà&&") << 0 << -1;
        // The three letters sit on the keys c, a and f of a US keyboard, which gives caf-250.
        QTest::newRow("Arabic letters read as a sku") << QStringLiteral("ؤشب-250") << 0 << -1;
    }

    void codes() {
        QFETCH(QString, code);
        QFETCH(int, product);
        QFETCH(int, variant);
        const ProductRecords products = recordsOf(smallCatalogue());
        // The records are passed to find as well, because the index alone cannot confirm a match.
        // They must be the records it was built from, or the positions would point at other
        // products.
        const std::optional<CodeMatch> found = ProductCodes(products).find(code, products);
        if (product < 0)
            QVERIFY(!found);
        else
            QCOMPARE(found, std::optional(CodeMatch{product, variant}));
    }

    // An earlier product wins over a later one, and a product's own codes over
    // its variants'; only texts take part.
    void codesFollowTheCatalogueOrder() {
        // The same codes are repeated across four products on purpose: as variant codes in the
        // first, as sku, barcode and title in the second, as a title in the third and as a barcode
        // in the fourth. The first product's barcode is the number 42, not a text.
        const QJsonArray products{
            record({{QStringLiteral("uuid"), QStringLiteral("a")},
                    {QStringLiteral("barcode"), 42},
                    {QStringLiteral("variants"),
                     QJsonArray{record({{QStringLiteral("sku"), QStringLiteral("X")}}),
                                record({{QStringLiteral("sku"), QStringLiteral("Y")}})}}}),
            record({{QStringLiteral("uuid"), QStringLiteral("b")},
                    {QStringLiteral("sku"), QStringLiteral("x")},
                    {QStringLiteral("barcode"), QStringLiteral("42")},
                    {QStringLiteral("titleFr"), QStringLiteral("Y")}}),
            record({{QStringLiteral("uuid"), QStringLiteral("c")},
                    {QStringLiteral("titleEn"), QStringLiteral("z")},
                    {QStringLiteral("sku"), QStringLiteral("")}}),
            record({{QStringLiteral("uuid"), QStringLiteral("d")},
                    {QStringLiteral("barcode"), QStringLiteral("Z")}}),
        };
        const ProductRecords records = recordsOf(products);
        const ProductCodes codes(records);
        // The first product's variant wins over the second product's own sku, because the
        // catalogue order comes before the kind of code.
        QCOMPARE(codes.find(QStringLiteral("x"), records), std::optional(CodeMatch{0, 0}));
        QCOMPARE(codes.find(QStringLiteral("y"), records), std::optional(CodeMatch{0, 1}));
        // The number 42 in the first product takes no part, so the text "42" in the second is the
        // one found.
        QCOMPARE(codes.find(QStringLiteral("42"), records), std::optional(CodeMatch{1, -1}));
        // Codes first, titles only when no code matches.
        QCOMPARE(codes.find(QStringLiteral("z"), records), std::optional(CodeMatch{3, -1}));
        // An empty code matches a product whose code is the empty text.
        QCOMPARE(codes.find(QStringLiteral("  "), records), std::optional(CodeMatch{2, -1}));
    }

    // Codes are kept as hashes: two codes with the same hash are told apart by
    // their records, for codes and titles alike.
    void codesSharingAHashAreToldApart() {
        // Maps each hash to the code that produced it. Two codes with the same hash are searched
        // for instead of written down, so the test still holds if the hash function changes. With
        // a well-spread 32-bit hash this takes on the order of 80,000 codes.
        QHash<quint32, QString> seen;
        QString first;
        QString second;
        for (int i = 0; second.isEmpty(); ++i) {
            const QString code = QStringLiteral("kv-%1").arg(i);
            const quint32 hash = ProductCodes::hashOf(code);
            // The lookup comes before the insert; the other way round, each code would find itself
            // at once.
            if (const auto known = seen.constFind(hash); known != seen.cend()) {
                first = *known;
                second = code;
            }
            seen.insert(hash, code);
        }
        const auto productWith = [](const QString& field, const QString& value) {
            return record({{QStringLiteral("uuid"), value}, {field, value}});
        };
        // One code field and one title field, since both lookups have to check the text behind a
        // hash.
        for (const QString& field : {QStringLiteral("sku"), QStringLiteral("titleAr")}) {
            const ProductRecords onlyFirst = recordsOf({productWith(field, first)});
            // The hash is in the index but belongs to the other code, so the search must end with
            // nothing and not with the wrong product.
            QCOMPARE(ProductCodes(onlyFirst).find(second, onlyFirst), std::nullopt);
            const ProductRecords both =
                recordsOf({productWith(field, first), productWith(field, second)});
            const ProductCodes codes(both);
            // The hash first leads to position 0, whose text differs, so the search has to go on
            // to position 1.
            QCOMPARE(codes.find(second, both), std::optional(CodeMatch{1, -1}));
            QCOMPARE(codes.find(first.toUpper(), both), std::optional(CodeMatch{0, -1}));
        }
    }

    // What a US-programmed scanner types through each layout reads back as the code.
    void scannerLayoutsReadBack_data() {
        // The columns are the keyboard layout, the code held by the barcode, and the characters
        // that appear when the scanner's US key presses pass through that layout.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");
        QTest::newRow("AZERTY digits") << QStringLiteral("fr") << QStringLiteral("6130000000011")
                                       << QStringLiteral("-&\"àààààààà&&");
        // The key for - on a US keyboard types ) on AZERTY. K and V sit on the same keys in both,
        // so only the dash and the digits change.
        QTest::newRow("AZERTY sku")
            << QStringLiteral("fr") << QStringLiteral("KV-000001") << QStringLiteral("KV)ààààà&");
        // q and a trade places, as do w and z, while ; types m and m types a comma.
        QTest::newRow("AZERTY letters that move")
            << QStringLiteral("fr") << QStringLiteral("qwaz;m") << QStringLiteral("azqwm,");
        QTest::newRow("Arabic digits stay")
            << QStringLiteral("ar") << QStringLiteral("6130000000011")
            << QStringLiteral("6130000000011");
        // Capitals go through the shifted keys, so they give other characters than lower case
        // does. The shifted B types a ligature, here a single character.
        QTest::newRow("Arabic sku")
            << QStringLiteral("ar") << QStringLiteral("PL-BL-M") << QStringLiteral("؛/-\uFEF5/-'");
        QTest::newRow("Arabic lower case")
            << QStringLiteral("ar") << QStringLiteral("caf-250") << QStringLiteral("ؤشب-250");
    }

    void scannerLayoutsReadBack() {
        QFETCH(QString, layout);
        QFETCH(QString, code);
        QFETCH(QString, typed);
        QCOMPARE(typedThroughLayout(code, layout), typed);
        // Where the layout leaves the code as it was, there is nothing to read back. Otherwise the
        // typed text can have more than one reading, so the code only has to be among them.
        if (typed != code)
            QVERIFY(codesReadAsUsScanner(typed).contains(code));
    }

    // The texts the indexes read straight from a record's JSON text are the ones
    // decoding the record gives.
    void productTextsAreWhatDecodingGives_data() {
        // Each row is a record as raw JSON, picked for a spot where a reader that does not decode
        // the whole record could go wrong.
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("every field") << QByteArray("{\"uuid\":\"p\",\"sku\":\"A-1\",\"barcode\":"
                                                   "\"613\",\"title\":\"T\",\"titleFr\":\"Café\","
                                                   "\"titleAr\":\"قهوة\",\"titleEn\":\"Coffee\","
                                                   "\"variants\":[{\"sku\":\"V\",\"size\":\"M\","
                                                   "\"color\":\"Bleu\",\"barcode\":\"614\"}]}");
        QTest::newRow("escapes") << QByteArray("{\"sku\":\"A\\\"1\\\\2\",\"titleFr\":\"caf\\u00e9 "
                                               "\\ud83d\\ude00\",\"titleEn\":\"a\\/b\\n\"}");
        // Numbers, null, booleans, lists and objects give no text. The sku inside the title object
        // must not be taken for the record's own.
        QTest::newRow("values that are not texts")
            << QByteArray("{\"sku\":12,\"barcode\":null,\"titleFr\":true,\"titleEn\":[\"x\"],"
                          "\"title\":{\"sku\":\"in\"}}");
        // When a name is repeated, both sides must settle on the same value. sku2 checks that
        // names are compared whole and not by their beginning.
        QTest::newRow("a name written twice") << QByteArray(
            "{\"sku\":\"first\",\"barcode\":\"b\",\"sku\":\"second\",\"sku2\":\"x\"}");
        QTest::newRow("nested names are not the record's") << QByteArray(
            "{\"meta\":{\"sku\":\"inner\",\"variants\":[{\"sku\":\"no\"}]},\"title\":\"t\"}");
        QTest::newRow("a name written with escapes")
            << QByteArray("{\"\\u0073ku\":\"S\",\"bar\\\"\":\"x\"}");
        QTest::newRow("variants that are not a list")
            << QByteArray("{\"sku\":\"s\",\"variants\":{\"sku\":\"x\"}}");
        // Elements that are not records still take a place, with no texts. Skipping them would
        // shift the variants after them, and a match names its variant by position.
        QTest::newRow("variants that are not records")
            << QByteArray("{\"variants\":[1,\"x\",{\"sku\":\"S\",\"size\":\"M\",\"color\":\"Bleu\","
                          "\"barcode\":\"B\"},null,[]]}");
        QTest::newRow("variants written twice") << QByteArray(
            "{\"variants\":[{\"sku\":\"a\"}],\"variants\":[{\"sku\":\"b\"},{\"size\":\"c\"}]}");
        QTest::newRow("spaced") << QByteArray(
            " { \"sku\" : \"A\" ,\n \"variants\" : [ { \"size\" : \"M\" } , { } ] } ");
        QTest::newRow("an empty record") << QByteArray("{}");
        QTest::newRow("not a record") << QByteArray("[1,2]");
    }

    void productTextsAreWhatDecodingGives() {
        QFETCH(QByteArray, record);
        // object() is empty when the document holds a list, so the last row expects no texts at
        // all.
        const QJsonObject decoded = QJsonDocument::fromJson(record).object();
        // Collects the texts under the given names, in the order of the names. A value that is not
        // a text stays unset, so a missing field and an empty text remain distinct.
        const auto textsOf = [](const QJsonObject& object, const auto& names) {
            std::array<std::optional<QString>, std::tuple_size_v<std::decay_t<decltype(names)>>>
                texts;
            for (size_t i = 0; i < texts.size(); ++i) {
                const QJsonValue value = object.value(QLatin1String(names[i]));
                if (value.isString())
                    texts[i] = value.toString();
            }
            return texts;
        };
        // The order of these names is the order in which ProductTexts keeps its fields, so a field
        // moved there must be moved here as well; the same goes for the variants' names below.
        const std::array<const char*, 6> productFields{"sku",     "barcode", "title",
                                                       "titleFr", "titleAr", "titleEn"};
        const std::array<const char*, 4> variantFields{"sku", "size", "color", "barcode"};
        ProductTexts expected;
        expected.fields = textsOf(decoded, productFields);
        for (const QJsonValue& variant : json::list(decoded.value(QStringLiteral("variants"))))
            expected.variants.append(textsOf(variant.toObject(), variantFields));
        QCOMPARE(ProductTexts::of(record), expected);
    }

    // The catalogue's indexes are made in parts side by side, then joined: joined,
    // they are the indexes made in one go (an earlier product's code still wins).
    void indexesMadeInPartsAreThoseMadeWhole_data() {
        // The catalogue built below has 11 records. 0 and 11 leave one part empty, and 9 puts both
        // appended duplicates in the later part, apart from the records they repeat.
        QTest::addColumn<int>("split");
        for (const int split : {0, 1, 5, 9, 11})
            QTest::addRow("split at %d", split) << split;
    }

    void indexesMadeInPartsAreThoseMadeWhole() {
        QFETCH(int, split);
        QJsonArray products = smallCatalogue();
        // This copy of the tea lands at position 9, and a second polo follows at 10, so one
        // barcode and one title now occur more than once.
        QJsonObject again = products.at(1).toObject(); // p-2's barcode, p-9's French title
        again.insert(QStringLiteral("uuid"), QStringLiteral("p-10"));
        again.insert(QStringLiteral("titleFr"), QStringLiteral("Polo piqué"));
        products.append(again);
        products.append(polo());
        const ProductRecords records = recordsOf(products);
        struct Indexes {
            ProductCodes codes;
            ProductSearchIndex search;
            StockEntryIndex stock;
        };
        // Builds all three indexes over records begin to end - 1, reading each record's texts
        // once. add receives no position, so each part counts its own records from 0.
        const auto indexesOf = [&records](qsizetype begin, qsizetype end) {
            Indexes made;
            for (qsizetype i = begin; i < end; ++i) {
                const ProductTexts texts = ProductTexts::of(records.text(i));
                made.codes.add(texts);
                made.search.add(texts);
                made.stock.add(texts);
            }
            // Called once all the codes of this part are in, before the part is compared, joined
            // or searched.
            made.codes.finish();
            return made;
        };
        const Indexes whole = indexesOf(0, records.size());
        Indexes joined = indexesOf(0, split);
        const Indexes later = indexesOf(split, records.size());
        // The later part goes at the end of the earlier one, and its positions must move up by the
        // number of records before it: with a split at 5, the polo is number 3 in the later part
        // and has to come out as 8.
        joined.codes.append(later.codes);
        joined.search.append(later.search);
        joined.stock.append(later.stock);
        QVERIFY(joined.codes == whole.codes);
        QVERIFY(joined.search == whole.search);
        QVERIFY(joined.stock == whole.stock);
        // Positions 1 and 9 share this barcode, and the earlier one must win even when the two
        // were indexed in different parts.
        QCOMPARE(joined.codes.find(QStringLiteral("6130000000028"), records)->product, 1);
        QCOMPARE(joined.codes.find(QStringLiteral("polo piqué"), records)->product, 8);
        // The search lists every match in catalogue order: the polo, the tea carrying its French
        // title, and the second polo.
        QCOMPARE(joined.search.matching(QStringLiteral("polo")), (QList<int>{8, 9, 10}));
    }

    // The catalogue turns the positions of a match into the records themselves, giving the product
    // and, when a variant's code was scanned, that variant too.
    void theCatalogueFindsProductsAndVariants() {
        const Catalogue catalogue(recordsOf(smallCatalogue()));
        const std::optional<Catalogue::Found> variant =
            catalogue.findCode(QStringLiteral("PL-BL-M"));
        QVERIFY(variant);
        QCOMPARE(variant->product.value(QStringLiteral("uuid")).toString(), QStringLiteral("p-9"));
        QCOMPARE(variant->variant->value(QStringLiteral("uuid")).toString(),
                 QStringLiteral("v-9-m"));
        QVERIFY(!catalogue.findCode(QStringLiteral("nothing")));
        // The empty catalogue is searched with a code that the sample catalogue does contain, so
        // the miss comes from the catalogue and not from the code.
        QVERIFY(!Catalogue::empty()->findCode(QStringLiteral("CAF-250")));
    }
};

QTEST_GUILESS_MAIN(TestSellingRules)
#include "test_selling_rules.moc"
