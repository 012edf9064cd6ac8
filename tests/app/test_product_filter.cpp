/*
 * Checks that the text search over a catalogue finds the right products, and that catalogues
 * derived from earlier ones keep or rebuild what they have derived correctly. JSON products become
 * records, the records a shared constant Catalogue, and a ProductFilter given that catalogue
 * answers a query with product positions in catalogue order. Most tests build everything from the
 * same odd products, so the expected numbers are indexes into that one array. The later tests go
 * through catalogueFor, which answers with a future and also takes the current catalogue, and they
 * compare the result with that catalogue before searching it. A filter must be given its catalogue
 * before it is asked.
 */
#include "support/catalogue_fixtures.h"

#include "app/catalogue.h"
#include "app/product_search.h"

#include <QJsonObject>
#include <QTest>

using namespace kavenori;
using kavenori::testing::recordsOf;

namespace {

// Products with odd shapes among ordinary ones: the filter must skip what is not
// text and never fail.
QJsonArray oddCatalogue() {
    // The position in this array is what the tables expect, not the uuid, so a product inserted in
    // the middle shifts every expected list after it. p2 has no text besides its uuid, p3 hides
    // "caf" in an array, and p4 hides it in an object, a name and a variant.
    return QJsonArray{
        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p0")},
                    {QStringLiteral("sku"), QStringLiteral("CAF-250")},
                    {QStringLiteral("titleFr"), QStringLiteral("Café moulu")},
                    {QStringLiteral("titleAr"), QStringLiteral("قهوة مطحونة")}},
        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p1")},
                    {QStringLiteral("barcode"), 6130000000028.0},
                    {QStringLiteral("title"), QStringLiteral("Thé vert")}},
        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p2")}, {QStringLiteral("price"), 42}},
        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p3")},
                    {QStringLiteral("tags"), QJsonArray{QStringLiteral("caf")}}},
        QJsonObject{
            {QStringLiteral("uuid"), QStringLiteral("p4")},
            {QStringLiteral("sku"), QJsonValue::Null},
            {QStringLiteral("titleEn"), QJsonObject{{QStringLiteral("x"), QStringLiteral("caf")}}},
            {QStringLiteral("name"), QStringLiteral("Caffè name only")},
            {QStringLiteral("variants"),
             QJsonArray{QJsonObject{{QStringLiteral("sku"), QStringLiteral("CAF-VAR")}}}}},
        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p5")},
                    {QStringLiteral("sku"), QStringLiteral("AB")},
                    {QStringLiteral("barcode"), QStringLiteral("CD")},
                    {QStringLiteral("titleEn"), QStringLiteral("Coffee CAF blend")}},
    };
}

} // namespace

class TestProductFilter : public QObject {
    Q_OBJECT

private slots:
    void filter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("shown");
        // A null QString stands for a field nobody has typed in. It must list even p2, which no
        // text query in this table can find.
        QTest::newRow("empty shows everything in order")
            << QString() << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("blank shows everything")
            << QStringLiteral("   ") << QList<int>{0, 1, 2, 3, 4, 5};
        // The query is trimmed and compared without regard to case: "  caf-2 " becomes "caf-2",
        // which is part of "CAF-250".
        QTest::newRow("capitals and spaces find a sku")
            << QStringLiteral("  caf-2 ") << QList<int>{0};
        // p0 matches by its sku and its French title, p5 by its English title. p3 and p4 stay out
        // although "caf" occurs in them, because it sits in a list, a nested object, a name and a
        // variant.
        QTest::newRow("part of a title, any case") << QStringLiteral("CAF") << QList<int>{0, 5};
        QTest::newRow("arabic title") << QStringLiteral("مطحونة") << QList<int>{0};
        QTest::newRow("title field") << QStringLiteral("thé") << QList<int>{1};
        // p1 has these very digits as its barcode, but as a JSON number. The search reads text
        // values and does not convert numbers.
        QTest::newRow("a number barcode is not searched")
            << QStringLiteral("6130000000028") << QList<int>{};
        QTest::newRow("name and variants are not searched")
            << QStringLiteral("caffè") << QList<int>{};
        QTest::newRow("variant sku is not searched") << QStringLiteral("caf-var") << QList<int>{};
        // p5 has sku "AB" and barcode "CD". If the fields were joined without a separator, "abcd"
        // would contain "bc" and p5 would be found by mistake.
        QTest::newRow("no match across two fields") << QStringLiteral("bc") << QList<int>{};
        QTest::newRow("no match") << QStringLiteral("zzz") << QList<int>{};
    }

    void filter() {
        QFETCH(QString, text);
        QFETCH(QList<int>, shown);
        ProductFilter filter;
        filter.setCatalogue(std::make_shared<const Catalogue>(recordsOf(oddCatalogue())));
        QCOMPARE(filter.apply(text), shown);
    }

    // One filter lives through the whole sequence, so anything it remembers from the previous
    // query is put to the test. Going from "caf" to "caf-" narrows {0, 5} to {0}; erasing the dash
    // must bring 5 back, which a search inside the last result alone would miss. "co" then leaves
    // the "ca" branch, and the empty text must list all six again.
    void typingAndErasingGiveTheSameAnswersAsFreshQueries() {
        ProductFilter typed;
        typed.setCatalogue(std::make_shared<const Catalogue>(recordsOf(oddCatalogue())));
        for (const QString& text :
             {QStringLiteral("c"), QStringLiteral("ca"), QStringLiteral("caf"),
              QStringLiteral("caf-"), QStringLiteral("caf"), QStringLiteral("c"),
              QStringLiteral("co"), QString()}) {
            // Built inside the loop so that it has no earlier query to lean on; its answer is the
            // reference for the long-lived filter.
            ProductFilter fresh;
            fresh.setCatalogue(std::make_shared<const Catalogue>(recordsOf(oddCatalogue())));
            QCOMPARE(typed.apply(text), fresh.apply(text));
        }
    }

    // The same query is asked before and after the change. An answer remembered by text alone
    // would still be {1}, a position that does not exist in the new catalogue of one product.
    void aNewCatalogueIsSearchedAfresh() {
        ProductFilter filter;
        filter.setCatalogue(std::make_shared<const Catalogue>(recordsOf(oddCatalogue())));
        QCOMPARE(filter.apply(QStringLiteral("thé")), QList<int>{1});
        filter.setCatalogue(std::make_shared<const Catalogue>(recordsOf(
            QJsonArray{QJsonObject{{QStringLiteral("titleFr"), QStringLiteral("Thé noir")}}})));
        QCOMPARE(filter.apply(QStringLiteral("thé")), QList<int>{0});
    }

    void anEqualCatalogueKeepsItsVersionAndItsResults() {
        const auto first = std::make_shared<const Catalogue>(recordsOf(oddCatalogue()));
        ProductFilter filter;
        filter.setCatalogue(first);
        const QList<int> before = filter.apply(QStringLiteral("caf"));

        QFuture<std::shared_ptr<const Catalogue>> equal =
            catalogueFor(recordsOf(oddCatalogue()), first);
        // The catalogue arrives through a future, so the test waits with the event loop running
        // before it takes the result.
        QTRY_VERIFY(equal.isFinished());
        QVERIFY(equal.result()->sameContent(*first));
        QCOMPARE(equal.result()->products().toArray(), oddCatalogue());
        filter.setCatalogue(equal.result());
        QCOMPARE(filter.apply(QStringLiteral("caf")), before);

        // p1 is replaced whole, so its number barcode goes too. The new title contains "caf",
        // which is why position 1 joins 0 and 5 below.
        QJsonArray renamed = oddCatalogue();
        renamed.replace(1, QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p1")},
                                       {QStringLiteral("title"), QStringLiteral("Café glacé")}});
        QFuture<std::shared_ptr<const Catalogue>> changed =
            catalogueFor(recordsOf(renamed), equal.result());
        QTRY_VERIFY(changed.isFinished());
        QVERIFY(!changed.result()->sameContent(*first));
        filter.setCatalogue(changed.result());
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(filter.apply(QStringLiteral("caf")), (QList<int>{0, 1, 5}));
    }

    // A pull that changes records in place says which (ProductRecords::changedSince):
    // a change no index reads keeps the indexes; any other builds them again.
    void aCatalogueFollowsTheRecordsAPullChanged_data() {
        QTest::addColumn<QJsonObject>("changed"); // replaces p1, or is added when it is not p1
        QTest::addColumn<bool>("indexesKept");
        QTest::addColumn<QString>("code");     // a scan afterwards finds...
        QTest::addColumn<int>("scanned");      // ...the product at this position
        QTest::addColumn<QString>("query");    // found by the search afterwards...
        QTest::addColumn<QList<int>>("found"); // ...at these positions
        // The three fields of p1 are written last and overwrite any of the same name, so a row
        // states just what it adds to the original product.
        const auto p1 = [](QJsonObject fields) {
            fields.insert(QStringLiteral("uuid"), QStringLiteral("p1"));
            fields.insert(QStringLiteral("barcode"), 6130000000028.0);
            fields.insert(QStringLiteral("title"), QStringLiteral("Thé vert"));
            return fields;
        };
        // Neither price nor stock is searched or scanned, so the indexes may be shared. The scan
        // for "caf-250" still has to reach position 0 through them.
        QTest::newRow("a price and a stock: kept")
            << p1({{QStringLiteral("price"), 180}, {QStringLiteral("stock"), 3}}) << true
            << QStringLiteral("caf-250") << 0 << QStringLiteral("thé") << QList<int>{1};
        // The scan finds a product by its whole title as well, in another case than it was
        // written.
        QTest::newRow("a title: built again")
            << p1({{QStringLiteral("titleFr"), QStringLiteral("Café glacé")}}) << false
            << QStringLiteral("café glacé") << 1 << QStringLiteral("caf") << QList<int>{0, 1, 5};
        // The text search skips variants but the scan reads them, so a variant's barcode is enough
        // to require new indexes.
        QTest::newRow("a variant's code: built again")
            << p1({{QStringLiteral("variants"),
                    QJsonArray{QJsonObject{{QStringLiteral("barcode"), QStringLiteral("V-1")}}}}})
            << false << QStringLiteral("v-1") << 1 << QStringLiteral("thé") << QList<int>{1};
        QTest::newRow("a new product: built again")
            << QJsonObject{{QStringLiteral("uuid"), QStringLiteral("p6")},
                           {QStringLiteral("sku"), QStringLiteral("THE-9")},
                           {QStringLiteral("titleFr"), QStringLiteral("Thé noir")}}
            << false << QStringLiteral("the-9") << 6 << QStringLiteral("thé") << QList<int>{1, 6};
    }

    void aCatalogueFollowsTheRecordsAPullChanged() {
        QFETCH(QJsonObject, changed);
        QFETCH(bool, indexesKept);
        QFETCH(QString, code);
        QFETCH(int, scanned);
        QFETCH(QString, query);
        QFETCH(QList<int>, found);
        const ProductRecords before = recordsOf(oddCatalogue());
        const auto current = std::make_shared<const Catalogue>(before);
        const bool added =
            changed.value(QStringLiteral("uuid")) != QJsonValue(QStringLiteral("p1"));
        // A new product goes after the six existing ones, at position 6. The loop then never meets
        // that position, and the product is appended after it.
        const qsizetype position = added ? before.size() : 1;
        ProductRecords::Builder builder;
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (i == position)
                builder.append(changed);
            else
                builder.append(before, i);
        }
        if (added)
            builder.append(changed);
        // Names the earlier records and the one position that differs, which is how the next
        // catalogue can tell a price change from a title change without comparing everything.
        builder.madeFrom(before, {position});
        const ProductRecords after = builder.take();

        QFuture<std::shared_ptr<const Catalogue>> next = catalogueFor(after, current);
        QTRY_VERIFY(next.isFinished());
        const std::shared_ptr<const Catalogue> catalogue = next.result();
        QVERIFY(!catalogue->sameContent(*current));
        QCOMPARE(catalogue->sameIndexes(*current), indexesKept);
        // Checked for kept indexes too: sharing them must not bring back the old record with the
        // old price.
        QCOMPARE(catalogue->product(int(position)), changed);
        const std::optional<Catalogue::Found> scan = catalogue->findCode(code);
        // Ends the test here when nothing is found, before the empty optional would be
        // dereferenced.
        QVERIFY(scan);
        QCOMPARE(scan->product, catalogue->product(scanned));
        ProductFilter filter;
        filter.setCatalogue(catalogue);
        QCOMPARE(filter.apply(query), found);
        // A catalogue built whole from the same records answers the same.
        ProductFilter whole;
        whole.setCatalogue(std::make_shared<const Catalogue>(recordsOf(after.toArray())));
        QCOMPARE(whole.apply(query), found);
    }
};

QTEST_GUILESS_MAIN(TestProductFilter)
#include "test_product_filter.moc"
