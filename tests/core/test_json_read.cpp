/*
 * Pins down how the json helpers turn a QJsonValue of the right or the wrong kind into text, an
 * integer, a list, a record or a first element. The _data slots fill a table, and Qt Test then
 * runs the slot of the same name once per row, with QFETCH reading the columns. The last slot
 * makes its few checks directly.
 */
#include "core/json_read.h"

#include <QTest>

using namespace kavenori;

class TestJsonRead : public QObject {
    Q_OBJECT

private slots:
    void textForm_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasText");
        QTest::newRow("string") << QJsonValue(QStringLiteral("abc")) << QStringLiteral("abc")
                                << true;
        QTest::newRow("empty string") << QJsonValue(QString()) << QString() << true;
        QTest::newRow("integral number") << QJsonValue(42) << QStringLiteral("42") << true;
        QTest::newRow("integral double") << QJsonValue(42.0) << QStringLiteral("42") << true;
        QTest::newRow("fraction") << QJsonValue(150.5) << QStringLiteral("150.5") << true;
        // 2^53 + 1, the first whole number a double cannot hold: a detour through double would
        // give 9007199254740992.
        QTest::newRow("large id") << QJsonValue(qint64(9007199254740993))
                                  << QStringLiteral("9007199254740993") << true;
        QTest::newRow("boolean") << QJsonValue(true) << QStringLiteral("true") << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString() << false;
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << QString() << false;
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << QString() << false;
    }

    void textForm() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QFETCH(bool, hasText);
        const std::optional<QString> result = json::textForm(value);
        QCOMPARE(result.has_value(), hasText);
        // Dereferencing an empty optional is undefined, so rows without text stop at the check
        // above.
        if (hasText)
            QCOMPARE(*result, text);
    }

    void integerTruncatesTowardZero_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("150.9") << QJsonValue(150.9) << qint64(150);
        // Rounding down would give -151 here, and rounding to nearest would give 151 for the row
        // before.
        QTest::newRow("-150.9") << QJsonValue(-150.9) << qint64(-150);
        QTest::newRow("whole") << QJsonValue(3) << qint64(3);
        // Digits in a string are not parsed: the wrong kind reads as 0.
        QTest::newRow("text") << QJsonValue(QStringLiteral("12")) << qint64(0);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        // 1e30 is far above the qint64 maximum of about 9.2e18, so the result is held at that
        // maximum.
        QTest::newRow("huge") << QJsonValue(1e30) << std::numeric_limits<qint64>::max();
    }

    void integerTruncatesTowardZero() {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(json::integer(value), expected);
    }

    void listsAndRecordsOfTheWrongKindReadAsFallbacks() {
        QCOMPARE(json::list(QJsonValue(QJsonObject{{QStringLiteral("a"), 1}})), QJsonArray());
        QVERIFY(!json::record(QJsonValue(QJsonArray{1})).has_value());
        // An empty list has no first element, which must differ from a first element that is JSON
        // null.
        QCOMPARE(json::firstOrNull(QJsonArray{}), std::nullopt);
        QCOMPARE(json::firstOrNull(QJsonArray{7, 8}), std::optional<QJsonValue>(QJsonValue(7)));
    }
};

QTEST_GUILESS_MAIN(TestJsonRead)
#include "test_json_read.moc"
