// What a receipt of the cart says in each language: descriptions with and
// without variants, amounts, the total, the branch, the date and the closing line.

#include "support/catalogue_fixtures.h"

#include "app/receipt_content.h"

#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// A position past the end or a product without variants gives an empty object, since the JSON
// lookups fall back to empty values instead of failing.
QJsonObject variantOf(const QJsonObject& product, int position) {
    return product.value(QStringLiteral("variants")).toArray().at(position).toObject();
}

// Two coffees, the polo in blue M, and the polo in a variant without a sku.
Cart sampleCart() {
    // The entries come out in the order they are added here. The amounts are 900 for two coffees,
    // 1600 for one polo and 3000 for two of the other variant, 5500 together.
    Cart cart;
    cart.add(smallCatalogue().at(0).toObject(), std::nullopt, 2);
    cart.add(polo(), variantOf(polo(), 0));
    // The copy loses its sku while the product keeps its own. This is what puts the gap in the
    // third description, where the sku would stand.
    QJsonObject noSku = variantOf(polo(), 1);
    noSku.remove(QStringLiteral("sku"));
    cart.add(polo(), noSku, 2);
    return cart;
}

const QJsonObject branch{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                         {QStringLiteral("name"), QStringLiteral("Alger Centre")}};
// The day and month are single digits so that the zero padding shows, and they differ so that
// swapping them would show. With 59 seconds, rounding would give 09:06; the receipt must say
// 09:05.
const QDateTime lateMorning(QDate(2026, 3, 7), QTime(9, 5, 59));

} // namespace

class TestReceiptContent : public QObject {
    Q_OBJECT

private slots:
    // Each row fixes one language against the same cart, so the three lists must keep the order of
    // the cart's entries and of the footer's three parts.
    void saysTheCartInTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QStringList>("footer"); // total label, total, closing line
        // French groups thousands with a narrow no-break space, which looks like an ordinary space
        // in an editor. Naming it keeps the difference visible: 1600 becomes "1", U+202F, "600
        // DA", while 900 needs no separator.
        const QString nnbsp(QChar(0x202F));
        // The third description has two spaces before "x2": the separator is written even when the
        // variant has no sku, and the empty sku leaves both its neighbours' spaces.
        QTest::newRow("fr") << QStringLiteral("fr") << false
                            << QStringList{QStringLiteral("Café moulu 250 g x2"),
                                           QStringLiteral("Polo piqué · PL-BL-M x1"),
                                           QStringLiteral("Polo piqué ·  x2")}
                            << QStringList{QStringLiteral("900 DA"),
                                           QStringLiteral("1") + nnbsp + QStringLiteral("600 DA"),
                                           QStringLiteral("3") + nnbsp + QStringLiteral("000 DA")}
                            << QStringList{QStringLiteral("TOTAL"),
                                           QStringLiteral("5") + nnbsp + QStringLiteral("500 DA"),
                                           QStringLiteral("Merci pour votre visite")};
        // The one row that reads from right to left. Its amounts use Western digits and a comma,
        // as in English, and "DA" is not translated.
        QTest::newRow("ar") << QStringLiteral("ar") << true
                            << QStringList{QStringLiteral("قهوة مطحونة 250 غ x2"),
                                           QStringLiteral("قميص بولو · PL-BL-M x1"),
                                           QStringLiteral("قميص بولو ·  x2")}
                            << QStringList{QStringLiteral("900 DA"), QStringLiteral("1,600 DA"),
                                           QStringLiteral("3,000 DA")}
                            << QStringList{QStringLiteral("المجموع"), QStringLiteral("5,500 DA"),
                                           QStringLiteral("شكراً لزيارتكم")};
        QTest::newRow("en") << QStringLiteral("en") << false
                            << QStringList{QStringLiteral("Ground coffee 250 g x2"),
                                           QStringLiteral("Piqué polo shirt · PL-BL-M x1"),
                                           QStringLiteral("Piqué polo shirt ·  x2")}
                            << QStringList{QStringLiteral("900 DA"), QStringLiteral("1,600 DA"),
                                           QStringLiteral("3,000 DA")}
                            << QStringList{QStringLiteral("TOTAL"), QStringLiteral("5,500 DA"),
                                           QStringLiteral("Thank you for shopping")};
    }

    void saysTheCartInTheLanguage() {
        QFETCH(QString, language);
        QFETCH(bool, rightToLeft);
        QFETCH(QStringList, descriptions);
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, footer);
        const ReceiptContent content =
            receiptContent(sampleCart(), language, branch, lateMorning, 58);
        QCOMPARE(content.widthMm, 58);
        QCOMPARE(content.rightToLeft, rightToLeft);
        QCOMPARE(content.shopTitle, QStringLiteral("kavenori"));
        QCOMPARE(content.branchName, QStringLiteral("Alger Centre"));
        QStringList shownDescriptions, shownAmounts;
        // The entries are split into two lists so that a failure shows whether a description or an
        // amount differs, and at which index.
        for (const ReceiptEntry& entry : content.entries) {
            shownDescriptions.append(entry.description);
            shownAmounts.append(entry.amount);
        }
        QCOMPARE(shownDescriptions, descriptions);
        QCOMPARE(shownAmounts, amounts);
        // The total is compared as finished text, after the same grouping as the entries.
        QCOMPARE((QStringList{content.totalLabel, content.totalAmount, content.closing}), footer);
        QCOMPARE(content.dateTime, QStringLiteral("07/03/2026 09:05"));
    }

    void aBranchWithoutANameOrNoBranchLeavesTheLineEmpty_data() {
        // An undefined value stands for the missing branch because a table column needs one type
        // for both cases; the test turns it into an empty optional.
        QTest::addColumn<QJsonValue>("branch"); // undefined: no branch
        QTest::addColumn<QString>("name");
        QTest::newRow("no branch") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("no name") << QJsonValue(QJsonObject{{QStringLiteral("uuid"), 1}})
                                 << QString();
        // A name that is not text is still printed, as its digits: 12 becomes "12". Here the
        // number is converted, not dropped.
        QTest::newRow("a number as name")
            << QJsonValue(QJsonObject{{QStringLiteral("name"), 12}}) << QStringLiteral("12");
    }

    // The fetched value hides the constant of the same name above, so the branch with a proper
    // name plays no part here.
    void aBranchWithoutANameOrNoBranchLeavesTheLineEmpty() {
        QFETCH(QJsonValue, branch);
        QFETCH(QString, name);
        const std::optional<QJsonObject> record =
            branch.isObject() ? std::optional(branch.toObject()) : std::nullopt;
        const ReceiptContent content =
            receiptContent(sampleCart(), QStringLiteral("fr"), record, lateMorning, 80);
        QCOMPARE(content.branchName, name);
        // A missing branch name must cost nothing else: the three entries of the cart are still
        // there.
        QCOMPARE(content.entries.size(), 3);
    }
};

// Runs without a GUI application, so the receipt's content must not depend on fonts or windows.
QTEST_GUILESS_MAIN(TestReceiptContent)
#include "test_receipt_content.moc"
