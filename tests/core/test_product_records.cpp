#include "core/product_records.h"

#include <QJsonDocument>
#include <QTest>

using namespace kavenori;

namespace {

QJsonArray parsedArray(const QByteArray& text) {
    return QJsonDocument::fromJson(text).array();
}

} // namespace

class TestProductRecords : public QObject {
    Q_OBJECT

private slots:
    void theTextOfAnArrayOfRecordsSplitsIntoItsRecords_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("compact"); // kept as it is, not copied
        QTest::newRow("none") << QByteArray("[]") << true;
        QTest::newRow("none, spaced") << QByteArray(" \n[ \t]\r\n") << false;
        QTest::newRow("one") << QByteArray("[{\"uuid\":\"a\",\"price\":150}]") << true;
        QTest::newRow("spaced") << QByteArray("[ {\"uuid\" : \"a\"} ,\n {\"uuid\":\"b\"}\n]")
                                << false;
        QTest::newRow("brackets and commas in texts")
            << QByteArray(
                   "[{\"uuid\":\"a\",\"titleFr\":\"x], {y\"},{\"uuid\":\"b\",\"sku\":\"[,]\"}]")
            << true;
        QTest::newRow("escaped quotes and backslashes")
            << QByteArray("[{\"uuid\":\"a\",\"t\":\"say \\\"],\\\" "
                          "\\\\\"},{\"uuid\":\"b\",\"t\":\"\\\\\\\\\"}]")
            << true;
        QTest::newRow("nested variants") << QByteArray("[{\"uuid\":\"a\",\"variants\":[{\"uuid\":"
                                                       "\"v1\"},{\"uuid\":\"v2\",\"x\":[[],{}]}]},"
                                                       "{\"uuid\":\"b\",\"variants\":[]}]")
                                         << true;
        QTest::newRow("Arabic and escapes")
            << QByteArray("[{\"uuid\":\"a\",\"titleAr\":\"قهوة\",\"u\":\"\\u00e9\\n\"}]") << true;
        // Kept as they are, read as empty records.
        QTest::newRow("values that are not records")
            << QByteArray("[7,{\"uuid\":\"a\"},[\"x\",{}],\"t\",null,-1.5e3,true]") << true;
    }

    void theTextOfAnArrayOfRecordsSplitsIntoItsRecords() {
        QFETCH(QByteArray, text);
        QFETCH(bool, compact);
        const std::optional<ProductRecords> records = ProductRecords::fromJsonText(text);
        QVERIFY(records);
        QCOMPARE(records->jsonText().constData() == text.constData(), compact);
        const QJsonArray expected = parsedArray(text);
        QCOMPARE(records->size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(records->value(i), expected.at(i));
            QCOMPARE(records->at(i), expected.at(i).toObject());
            QCOMPARE(records->uuid(i), expected.at(i)[QStringLiteral("uuid")].toString());
        }
        // The whole is still one JSON array, the one it was made from.
        QCOMPARE(parsedArray(records->jsonText()), expected);
    }

    void aTextThatIsNotAnArrayOfRecordsIsRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("an object") << QByteArray("{\"uuid\":\"a\"}");
        QTest::newRow("a bare word among records") << QByteArray("[{\"uuid\":\"a\"},nope]");
        QTest::newRow("two values in one place") << QByteArray("[{\"uuid\":\"a\"} 7]");
        QTest::newRow("an empty element") << QByteArray("[{\"uuid\":\"a\"},,{\"uuid\":\"b\"}]");
        QTest::newRow("a trailing comma") << QByteArray("[{\"uuid\":\"a\"},]");
        QTest::newRow("never closed") << QByteArray("[{\"uuid\":\"a\"}");
        QTest::newRow("cut in a text") << QByteArray("[{\"uuid\":\"a\"},{\"uuid\":\"b");
        QTest::newRow("a record cut short") << QByteArray("[{\"uuid\":\"a\",}]");
        QTest::newRow("more after the array") << QByteArray("[{\"uuid\":\"a\"}] []");
        QTest::newRow("an unbalanced record") << QByteArray("[{\"uuid\":\"a\"}}]");
    }

    void aTextThatIsNotAnArrayOfRecordsIsRefused() {
        QFETCH(QByteArray, text);
        QCOMPARE(ProductRecords::fromJsonText(text), std::nullopt);
    }

    void recordsMadeFromValuesReadAsTheValues() {
        const QJsonArray products{QJsonObject{{QStringLiteral("uuid"), 12},
                                              {QStringLiteral("titleAr"), QStringLiteral("شاي")}},
                                  QJsonObject{{QStringLiteral("sku"), QStringLiteral("no-uuid")}}};
        const ProductRecords records = ProductRecords::fromArray(products);
        QCOMPARE(records.toArray(), products);
        QCOMPARE(records.uuid(0), QStringLiteral("12"));
        QCOMPARE(records.uuid(1), QString());
        QCOMPARE(ProductRecords::fromJsonText(records.jsonText()), records);
        const QJsonArray odd{QJsonObject(), 3, QStringLiteral("x"), QJsonArray{1}};
        QCOMPARE(ProductRecords::fromArray(odd).toArray(), odd);
        QCOMPARE(ProductRecords::fromArray(odd).at(1), QJsonObject());
    }

    void recordsAreEqualWhenTheirTextsAre() {
        const QJsonArray products{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("a")}}};
        QCOMPARE(ProductRecords::fromArray(products), ProductRecords::fromArray(products));
        QJsonArray other = products;
        other.append(QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b")}});
        QVERIFY(!(ProductRecords::fromArray(products) == ProductRecords::fromArray(other)));
        QCOMPARE(ProductRecords(), ProductRecords::fromArray(QJsonArray()));
    }
};

QTEST_GUILESS_MAIN(TestProductRecords)
#include "test_product_records.moc"
