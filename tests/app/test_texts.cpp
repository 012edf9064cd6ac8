/*
 * Checks the functions that turn a language code and some data into what the screen displays: a
 * fixed text with its reading direction, a product's title, and an amount of money. Each test is a
 * table: a _data slot fills the rows, and the slot of the same name runs once per row, calls the
 * function and compares the result exactly. The functions are called directly, with no stores,
 * server or screen, so the rows are independent and their order does not matter.
 */
#include "app/screen_texts.h"
#include "app/texts.h"

#include <QJsonArray>
#include <QTest>

using namespace kavenori;

class TestTexts : public QObject {
    Q_OBJECT

private slots:
    // Text and direction are checked from the same row so that they cannot drift apart: a code
    // that falls back to the French text must also fall back to left-to-right.
    void textAndDirectionFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("fr") << QStringLiteral("fr") << QStringLiteral("Panier") << false;
        QTest::newRow("ar") << QStringLiteral("ar") << QStringLiteral("السلة") << true;
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Cart") << false;
        QTest::newRow("unsupported code")
            << QStringLiteral("de") << QStringLiteral("Panier") << false;
        // Codes are compared case-sensitively. "AR" is therefore treated like "de" and gives
        // French, not Arabic.
        QTest::newRow("capitals are another code")
            << QStringLiteral("AR") << QStringLiteral("Panier") << false;
    }

    void textAndDirectionFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(bool, rtl);
        QCOMPARE(textFor(language, texts::cart), text);
        QCOMPARE(isRightToLeft(language), rtl);
    }

    void titleRule_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QJsonObject>("product");
        QTest::addColumn<QString>("title");
        // Holds every title key with a different value, so the result shows which key was read.
        const QJsonObject all{{QStringLiteral("titleFr"), QStringLiteral("Café")},
                              {QStringLiteral("titleAr"), QStringLiteral("قهوة")},
                              {QStringLiteral("titleEn"), QStringLiteral("Coffee")},
                              {QStringLiteral("title"), QStringLiteral("Generic")}};
        QTest::newRow("fr") << QStringLiteral("fr") << all << QStringLiteral("Café");
        QTest::newRow("ar") << QStringLiteral("ar") << all << QStringLiteral("قهوة");
        QTest::newRow("en") << QStringLiteral("en") << all << QStringLiteral("Coffee");
        QTest::newRow("other language falls back to titleFr")
            << QStringLiteral("de") << all << QStringLiteral("Café");
        // The fallback goes to the generic title, then to the name, and not to another language:
        // titleEn is present here but is passed over for "Generic".
        QTest::newRow("french without titleFr takes title")
            << QStringLiteral("fr")
            << QJsonObject{{QStringLiteral("titleEn"), QStringLiteral("Coffee")},
                           {QStringLiteral("title"), QStringLiteral("Generic")},
                           {QStringLiteral("name"), QStringLiteral("Name")}}
            << QStringLiteral("Generic");
        QTest::newRow("then name")
            << QStringLiteral("fr") << QJsonObject{{QStringLiteral("name"), QStringLiteral("Name")}}
            << QStringLiteral("Name");
        // A key holding null is skipped like an absent one, so the search goes on from titleEn to
        // name and ends at "N".
        QTest::newRow("null counts as missing")
            << QStringLiteral("en")
            << QJsonObject{{QStringLiteral("titleEn"), QJsonValue::Null},
                           {QStringLiteral("name"), QStringLiteral("N")}}
            << QStringLiteral("N");
        // An empty string stops the search, unlike null. The result is empty even though titleFr
        // has a value.
        QTest::newRow("empty text counts as present")
            << QStringLiteral("ar")
            << QJsonObject{{QStringLiteral("titleAr"), QString()},
                           {QStringLiteral("titleFr"), QStringLiteral("Café")}}
            << QString();
        // Values that are not strings are converted rather than skipped: a number becomes its
        // digits, and the list in the next row becomes compact JSON.
        QTest::newRow("a number under name")
            << QStringLiteral("fr") << QJsonObject{{QStringLiteral("name"), 1234}}
            << QStringLiteral("1234");
        QTest::newRow("a list where a title should be")
            << QStringLiteral("fr") << QJsonObject{{QStringLiteral("titleFr"), QJsonArray{1, 2}}}
            << QStringLiteral("[1,2]");
        // With no usable key left the result is a dash, so an untitled product still shows
        // something.
        QTest::newRow("nothing at all")
            << QStringLiteral("fr") << QJsonObject() << QStringLiteral("—");
    }

    void titleRule() {
        QFETCH(QString, language);
        QFETCH(QJsonObject, product);
        QFETCH(QString, title);
        QCOMPARE(productTitle(language, product), title);
    }

    void money_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        // The narrow no-break space that groups thousands in French. Naming it keeps an invisible
        // character from being mistaken for an ordinary space in the expected texts.
        const QString nnbsp = QStringLiteral("\u202F");
        // The qint64 casts are needed because Qt Test requires each value to have exactly the type
        // of its column; a plain 0 would be an int.
        QTest::newRow("fr 0") << QStringLiteral("fr") << qint64(0) << QStringLiteral("0 DA");
        QTest::newRow("fr 999") << QStringLiteral("fr") << qint64(999) << QStringLiteral("999 DA");
        QTest::newRow("fr 1000") << QStringLiteral("fr") << qint64(1000)
                                 << QStringLiteral("1") + nnbsp + QStringLiteral("000 DA");
        QTest::newRow("fr 1000000") << QStringLiteral("fr") << qint64(1000000)
                                    << QStringLiteral("1") + nnbsp + QStringLiteral("000") + nnbsp +
                                           QStringLiteral("000 DA");
        QTest::newRow("fr -1500") << QStringLiteral("fr") << qint64(-1500)
                                  << QStringLiteral("-1") + nnbsp + QStringLiteral("500 DA");
        // Grouping starts at four digits: 999 stays as it is, while 1000 is split in the French
        // and Arabic rows.
        QTest::newRow("en 999") << QStringLiteral("en") << qint64(999) << QStringLiteral("999 DA");
        QTest::newRow("en 1000000")
            << QStringLiteral("en") << qint64(1000000) << QStringLiteral("1,000,000 DA");
        QTest::newRow("en -1500") << QStringLiteral("en") << qint64(-1500)
                                  << QStringLiteral("-1,500 DA");
        QTest::newRow("ar 1000") << QStringLiteral("ar") << qint64(1000)
                                 << QStringLiteral("1,000 DA");
        QTest::newRow("ar 1000000")
            << QStringLiteral("ar") << qint64(1000000) << QStringLiteral("1,000,000 DA");
        // A negative Arabic amount starts with U+200E, the left-to-right mark, which keeps the
        // minus sign in front of the digits inside right-to-left text. Positive amounts have no
        // mark, as the rows above show.
        QTest::newRow("ar -1500") << QStringLiteral("ar") << qint64(-1500)
                                  << QStringLiteral("\u200E-1,500 DA");
        // The digits of this amount exceed the largest qint64 by one, so making it positive in
        // that type would overflow. The row guards against formatting by plain negation.
        QTest::newRow("smallest amount")
            << QStringLiteral("en") << std::numeric_limits<qint64>::min()
            << QStringLiteral("-9,223,372,036,854,775,808 DA");
    }

    void money() {
        QFETCH(QString, language);
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(formatMoney(language, amount), text);
    }
};

QTEST_GUILESS_MAIN(TestTexts)
#include "test_texts.moc"
