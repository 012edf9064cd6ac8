/*
 * Checks a list of product records that is kept as JSON text: splitting a text into records,
 * refusing malformed text, building from values, comparing, and merging changes by uuid. The
 * expected results come from Qt's own JSON parser or from a merge spelled out in the test, so the
 * class is not measured against itself. A merged list is also held against the same list written
 * whole, since the two must be indistinguishable in text, size and uuids.
 */
#include "core/json_read.h"
#include "core/product_records.h"

#include <QHash>
#include <QJsonDocument>
#include <QTest>

using namespace kavenori;

namespace {

// A malformed text gives an empty array here, the same as "[]", so this serves as a reference only
// for texts known to be valid.
QJsonArray parsedArray(const QByteArray& text) {
    return QJsonDocument::fromJson(text).array();
}

} // namespace

class TestProductRecords : public QObject {
    Q_OBJECT

private slots:
    // compact is true where there is no white space between the tokens, so the text can be used as
    // it stands. Spaces inside a string do not count, as the row with escaped quotes shows.
    void theTextOfAnArrayOfRecordsSplitsIntoItsRecords_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("compact"); // kept as it is, not copied
        QTest::newRow("none") << QByteArray("[]") << true;
        QTest::newRow("none, spaced") << QByteArray(" \n[ \t]\r\n") << false;
        QTest::newRow("one") << QByteArray("[{\"uuid\":\"a\",\"price\":150}]") << true;
        QTest::newRow("spaced") << QByteArray("[ {\"uuid\" : \"a\"} ,\n {\"uuid\":\"b\"}\n]")
                                << false;
        // These brackets and commas lie inside strings, so nesting may be counted only outside
        // them; otherwise the ] in titleFr would pass for the end of an array.
        QTest::newRow("brackets and commas in texts")
            << QByteArray(
                   "[{\"uuid\":\"a\",\"titleFr\":\"x], {y\"},{\"uuid\":\"b\",\"sku\":\"[,]\"}]")
            << true;
        // A quote after an odd number of backslashes belongs to the string, and after an even
        // number it closes it. Both texts end in complete pairs, one pair in the first and two in
        // the second, so their last quotes do close them.
        QTest::newRow("escaped quotes and backslashes")
            << QByteArray("[{\"uuid\":\"a\",\"t\":\"say \\\"],\\\" "
                          "\\\\\"},{\"uuid\":\"b\",\"t\":\"\\\\\\\\\"}]")
            << true;
        // Two records, not more: commas within variants do not separate records, and the uuids of
        // variants are not those of the product.
        QTest::newRow("nested variants") << QByteArray("[{\"uuid\":\"a\",\"variants\":[{\"uuid\":"
                                                       "\"v1\"},{\"uuid\":\"v2\",\"x\":[[],{}]}]},"
                                                       "{\"uuid\":\"b\",\"variants\":[]}]")
                                         << true;
        QTest::newRow("Arabic and escapes")
            << QByteArray("[{\"uuid\":\"a\",\"titleAr\":\"قهوة\",\"u\":\"\\u00e9\\n\"}]") << true;
        // The first uuid reads as abc once its escape is decoded. The last record has no uuid of
        // its own, and the "v" of its variant must not be taken for it.
        QTest::newRow("uuids written with escapes, as numbers, twice")
            << QByteArray("[{\"uuid\":\"a\\u0062c\"},{\"uuid\":12},{\"uuid\":\"x\",\"uuid\":\"y\"},"
                          "{\"uuid\":null},{\"variants\":[{\"uuid\":\"v\"}],\"sku\":\"s\"}]")
            << true;
        // Kept as they are, read as empty records.
        QTest::newRow("values that are not records")
            << QByteArray("[7,{\"uuid\":\"a\"},[\"x\",{}],\"t\",null,-1.5e3,true]") << true;
    }

    void theTextOfAnArrayOfRecordsSplitsIntoItsRecords() {
        QFETCH(QByteArray, text);
        QFETCH(bool, compact);
        const std::optional<ProductRecords> records = ProductRecords::fromJsonText(text);
        QVERIFY(records);
        // Compares addresses, not contents: copies of a QByteArray share one buffer until changed,
        // so equal pointers mean that the text was taken over as it was.
        QCOMPARE(records->jsonText().constData() == text.constData(), compact);
        const QJsonArray expected = parsedArray(text);
        QCOMPARE(records->size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // value() returns the element as it is, while at() returns an object, empty for
            // anything else: for the element 7 they give 7 and {}.
            QCOMPARE(records->value(i), expected.at(i));
            QCOMPARE(records->at(i), expected.at(i).toObject());
            QCOMPARE(records->uuid(i), json::uuidText(expected.at(i)));
        }
        // Read back from a store: the same records and uuids, none decoded again.
        const std::optional<ProductRecords> stored = ProductRecords::fromStoredText(text);
        QVERIFY(stored);
        // The original text is passed in, so the rows with white space show that a stored text
        // need not be compact to give equal records.
        QCOMPARE(*stored, *records);
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(stored->uuid(i), records->uuid(i));
        // The whole is still one JSON array, the one it was made from.
        QCOMPARE(parsedArray(records->jsonText()), expected);
    }

    // Each row goes wrong in one place, and many hold a good record before it, so it is not enough
    // for some of the records to be readable.
    void aTextThatIsNotAnArrayOfRecordsIsRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("an object") << QByteArray("{\"uuid\":\"a\"}");
        QTest::newRow("a bare word among records") << QByteArray("[{\"uuid\":\"a\"},nope]");
        // Both values are valid by themselves; only the comma between them is missing.
        QTest::newRow("two values in one place") << QByteArray("[{\"uuid\":\"a\"} 7]");
        QTest::newRow("an empty element") << QByteArray("[{\"uuid\":\"a\"},,{\"uuid\":\"b\"}]");
        QTest::newRow("a trailing comma") << QByteArray("[{\"uuid\":\"a\"},]");
        QTest::newRow("never closed") << QByteArray("[{\"uuid\":\"a\"}");
        QTest::newRow("cut in a text") << QByteArray("[{\"uuid\":\"a\"},{\"uuid\":\"b");
        // The brackets balance, so finding where the record starts and ends does not reveal the
        // error; its content has to be checked too.
        QTest::newRow("a record cut short") << QByteArray("[{\"uuid\":\"a\",}]");
        // Only white space may follow the closing bracket, as in the row "none, spaced" of the
        // test above.
        QTest::newRow("more after the array") << QByteArray("[{\"uuid\":\"a\"}] []");
        QTest::newRow("an unbalanced record") << QByteArray("[{\"uuid\":\"a\"}}]");
    }

    void aTextThatIsNotAnArrayOfRecordsIsRefused() {
        QFETCH(QByteArray, text);
        // Refusal is a nullopt for the whole text, neither an exception nor a list of the records
        // that could be read.
        QCOMPARE(ProductRecords::fromJsonText(text), std::nullopt);
    }

    void recordsMadeFromValuesReadAsTheValues() {
        const QJsonArray products{QJsonObject{{QStringLiteral("uuid"), 12},
                                              {QStringLiteral("titleAr"), QStringLiteral("شاي")}},
                                  QJsonObject{{QStringLiteral("sku"), QStringLiteral("no-uuid")}}};
        const ProductRecords records = ProductRecords::fromArray(products);
        QCOMPARE(records.toArray(), products);
        QCOMPARE(records.uuid(0), QStringLiteral("12"));
        // A record without a uuid gives an empty text.
        QCOMPARE(records.uuid(1), QString());
        QCOMPARE(ProductRecords::fromJsonText(records.jsonText()), records);
        // Elements that are not objects survive the round trip unchanged, and only at() turns them
        // into empty objects.
        const QJsonArray odd{QJsonObject(), 3, QStringLiteral("x"), QJsonArray{1}};
        QCOMPARE(ProductRecords::fromArray(odd).toArray(), odd);
        QCOMPARE(ProductRecords::fromArray(odd).at(1), QJsonObject());
    }

    void recordsAreEqualWhenTheirTextsAre() {
        const QJsonArray products{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("a")}}};
        // The two sides are built separately, so they can be equal only by content.
        QCOMPARE(ProductRecords::fromArray(products), ProductRecords::fromArray(products));
        QJsonArray other = products;
        other.append(QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b")}});
        QVERIFY(!(ProductRecords::fromArray(products) == ProductRecords::fromArray(other)));
        // A default-constructed list equals one made from an empty array, so callers need not tell
        // them apart.
        QCOMPARE(ProductRecords(), ProductRecords::fromArray(QJsonArray()));
    }

    // Records changed by uuid: the list reads as the merge says, says what changed, and
    // is equal to the same list written whole, whether the changes stand beside the
    // buffer or were many enough to write it out.
    void recordsChangedByUuidReadAsWrittenWhole_data() {
        QTest::addColumn<int>("listed");        // records in the list: p0, p1...
        QTest::addColumn<QStringList>("uuids"); // of the changes, in order
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("one replaced in place")
            << 5 << QStringList{QStringLiteral("p3")} << QList<int>{3};
        // With p0 to p2 listed, n1 is added at 3, p0 is replaced at 0, n2 is added at 4, and the
        // second n1 replaces the one at 3. That makes 0, 3 and 4: ascending, with each position
        // once.
        QTest::newRow("added at the end, the later of one uuid kept")
            << 3
            << QStringList{QStringLiteral("n1"), QStringLiteral("p0"), QStringLiteral("n2"),
                           QStringLiteral("n1")}
            << QList<int>{0, 3, 4};
        // A missing uuid is treated as one shared empty uuid: the first change is added at 2 and
        // the second replaces it there.
        QTest::newRow("without a uuid: added, the later replacing the earlier")
            << 2 << QStringList{QString(), QString()} << QList<int>{2};
        // Changes 300 of 2000 records, every fifth from p0 to p1495, so the replaced records are
        // spread out and not neighbours.
        QTest::newRow("past the limit: written out") << 2000 <<
            [] {
                QStringList all;
                for (int i = 0; i < 300; ++i)
                    all.append(QStringLiteral("p%1").arg(i * 5));
                return all;
            }()
                                                     << [] {
                                                            QList<int> all;
                                                            for (int i = 0; i < 300; ++i)
                                                                all.append(i * 5);
                                                            return all;
                                                        }();
    }

    void recordsChangedByUuidReadAsWrittenWhole() {
        QFETCH(int, listed);
        QFETCH(QStringList, uuids);
        QFETCH(QList<int>, changed);
        QJsonArray products;
        for (int i = 0; i < listed; ++i)
            products.append(QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p%1").arg(i)},
                                        {QStringLiteral("price"), i}});
        // What the merge means, the plain way.
        QJsonArray changes;
        QJsonArray expected = products;
        // Holds positions in the original list only. Added records are tracked apart in
        // addedWhere, which also takes the empty uuid, since every listed record has one.
        QHash<QString, qsizetype> where;
        for (int i = 0; i < listed; ++i)
            where.insert(QStringLiteral("p%1").arg(i), i);
        QHash<QString, qsizetype> addedWhere;
        for (qsizetype j = 0; j < uuids.size(); ++j) {
            // In the long row, j = 250 gives p1250 the price 1250, which it already had. Position
            // 1250 is still expected among the changes, so a replaced record counts as changed
            // even if its content is the same.
            QJsonObject change{{QStringLiteral("price"), 1000 + j}};
            if (!uuids.at(j).isEmpty())
                change.insert(QStringLiteral("uuid"), uuids.at(j));
            changes.append(change);
            if (where.contains(uuids.at(j))) {
                expected.replace(where.value(uuids.at(j)), change);
            } else if (addedWhere.contains(uuids.at(j))) {
                expected.replace(addedWhere.value(uuids.at(j)), change);
            } else {
                // The size before the append is the position the new record will get, so this must
                // come first.
                addedWhere.insert(uuids.at(j), expected.size());
                expected.append(change);
            }
        }
        const ProductRecords before = ProductRecords::fromArray(products);
        const std::optional<ProductRecords> after =
            before.withRecords(ProductRecords::fromArray(changes));
        QVERIFY(after);
        const std::optional<QList<qsizetype>> said = after->changedSince(before);
        // An empty optional would mean that the changes are not known, which is different from an
        // empty list of changes.
        QVERIFY(said);
        QCOMPARE(QList<int>(said->cbegin(), said->cend()), changed);
        QCOMPARE(after->toArray(), expected);
        QCOMPARE(after->size(), expected.size());
        const ProductRecords whole = ProductRecords::fromArray(expected);
        QCOMPARE(*after, whole);
        // The texts must match byte for byte, so nothing in the stored form reveals that the list
        // came from a merge.
        QCOMPARE(after->jsonText(), whole.jsonText());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(after->uuid(i), whole.uuid(i));
        // A list changed again says what changed since the one before it only.
        const std::optional<ProductRecords> again = after->withRecords(ProductRecords::fromArray(
            {QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p1")}}}));
        QVERIFY(again);
        QCOMPARE(again->changedSince(*after), std::optional(QList<qsizetype>{1}));
        // before lies two steps back, and the answer is nullopt, not the sum of both steps. A
        // caller has to treat this as "unknown", not as "nothing changed".
        QCOMPARE(again->changedSince(before), std::nullopt);
        // Every row lists at least two records, so p1 is at position 1 throughout. Its price is
        // gone because a change replaces the whole record and does not merge fields.
        QCOMPARE(again->at(1), (QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p1")}}));
    }

    void aListHoldingAUuidTwiceIsNotChangedByUuid() {
        const ProductRecords twice =
            ProductRecords::fromArray({QJsonObject{{QStringLiteral("uuid"), QStringLiteral("a")}},
                                       QJsonObject{{QStringLiteral("uuid"), QStringLiteral("a")}}});
        // The list of changes is empty, so the refusal stems from the list itself: with "a" at two
        // positions, a uuid no longer points to a single record.
        QCOMPARE(twice.withRecords(ProductRecords()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestProductRecords)
#include "test_product_records.moc"
