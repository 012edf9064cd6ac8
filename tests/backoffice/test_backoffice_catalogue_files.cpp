// Catalogue files: reading spreadsheets' CSV, the import's rules (nothing half-written,
// each problem by line and column, importing again changes nothing), the export that
// imports back unchanged, and the upgrade of a database made before these tables.

#include "postgres_databases.h"

#include "backoffice/back_office.h"
#include "backoffice/catalogue/catalogue_export.h"
#include "backoffice/catalogue/catalogue_import.h"
#include "backoffice/catalogue/catalogue_search.h"
#include "backoffice/catalogue/cell_readers.h"
#include "backoffice/catalogue/csv_table.h"
#include "backoffice/demo/demo_seed.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

// Lets QVariant hold a CatalogueProblem, which badFilesChangeNothing needs to declare it as a data
// column and read it back with QFETCH. The other data tables pass their enums as int instead.
Q_DECLARE_METATYPE(CatalogueProblem)

namespace {

// A back office's data on a private SQLite file, or a PostgreSQL database under
// with-postgres.sh, with a store and two branches.
struct Office {
    // Opens the database, then creates the store and both branches through the back office's own
    // services. QVERIFY only returns from the function it stands in, so it could not end a test
    // from here; a failed open is logged and kept in opened for the test to check.
    Office() {
        location = postgresForTests() ? newPostgresDatabase()
                                      : folder.filePath(QStringLiteral("office.sqlite"));
        ServerOptions options = ServerOptions::inProcess(location);
        office = std::make_unique<BackOffice>(options);
        QString problem;
        opened = office->database.open(location, &problem);
        if (!opened)
            qWarning("%s", qPrintable(problem));
        storeUuid = office->accounts.createStore(QStringLiteral("Boutique"));
        store = *office->accounts.storeId(storeUuid);
        branch = newBranch(QStringLiteral("Alger"), QStringLiteral("ALG"));
        otherBranch = newBranch(QStringLiteral("Oran"), QStringLiteral("ORN"));
    }
    // The back office must go first: its database has to be closed before the PostgreSQL database
    // under it is released. On SQLite the file disappears with folder, which is destroyed after
    // this body has run.
    ~Office() {
        office.reset();
        if (postgresForTests())
            releasePostgresDatabase(location);
    }

    // Creates the branch and looks its row id up from the uuid that create gives back, because the
    // stock and import calls take ids.
    qint64 newBranch(const QString& name, const QString& code) {
        BranchDraft draft;
        draft.name = name;
        draft.code = code;
        return *office->branches.branchId(office->branches.create(store, draft));
    }
    // Imports into the first branch only, so otherBranch can show that stock set by a file stays
    // out of the other branches.
    ImportReport import(const QByteArray& file) {
        return importCatalogue(office->database, office->feed, office->stock, {store, branch},
                               file);
    }
    // Joins the pieces the export hands over, in their order, into one file that can be passed
    // straight to import.
    QByteArray exported() {
        QByteArray file;
        exportCatalogue(office->database, store, branch, [&](QByteArray piece) {
            file += piece;
            return true;
        });
        return file;
    }
    // Every product as the branch's registers receive it, by sku.
    QHash<QString, QJsonObject> records() {
        // Asks for all changes from position 0 up to the feed's present position, which is how a
        // register with no data yet would catch up. A sku met twice would keep only the later
        // record.
        QHash<QString, QJsonObject> bySku;
        const ProductChanges all =
            office->records.changed(store, branch, 0, office->feed.position(store));
        for (const QJsonValue& record : all.products)
            bySku.insert(record.toObject().value(QStringLiteral("sku")).toString(),
                         record.toObject());
        return bySku;
    }
    // Gives -1 when the query yields no number, so that a failed count can't be mistaken for an
    // empty store.
    qint64 productCount() {
        return office->database
            .integer(QStringLiteral("SELECT COUNT(*) FROM products WHERE store_id = ?"), {store})
            .value_or(-1);
    }

    // Declared before office so that it is destroyed after it: the SQLite file must outlive the
    // connection that uses it.
    QTemporaryDir folder;
    QString location;
    std::unique_ptr<BackOffice> office;
    // Every test that builds an Office verifies this before relying on the data.
    bool opened = false;
    QString storeUuid;
    qint64 store = 0, branch = 0, otherBranch = 0;
};

// A French spreadsheet's export: a byte order mark, semicolons, CRLF, accents and Arabic.
const QByteArray spreadsheet =
    "\xEF\xBB\xBF"
    "SKU;TitleFr;titleAr;titleEn;Price;stockQuantity;parentSku;Size;Color;Remarque\r\n"
    "CAF-1;Café moulu \"Prestige\";قهوة مطحونة;Ground coffee;1 250;12;;;;à revoir\r\n"
    "TS-1;T-shirt été;قميص صيفي;Summer T-shirt;1500;;;;;\r\n"
    "TS-1-M;;;;;5;TS-1;M;Rouge;\r\n"
    "TS-1-L;;;;1600;3;TS-1;L;Rouge;\r\n"
    "\r\n";

// Turns problems into text for a failure message, one per line. The kind is printed as its enum
// number, to be looked up in CatalogueProblem.
QString described(const FieldProblems& problems) {
    QStringList lines;
    for (const FieldProblem& problem : problems)
        lines.append(QStringLiteral("line %1, %2: %3 %4")
                         .arg(problem.line)
                         .arg(problem.column)
                         .arg(int(problem.problem))
                         .arg(problem.detail));
    return lines.join(u'\n');
}

// The skus of a search's page, in the order listed.
QStringList skusFound(const CatalogueSearch& search, qint64 store, const ProductSearch& query) {
    QStringList skus;
    for (const ProductRow& row : search.search(store, query).rows)
        skus.append(row.sku);
    return skus;
}

// Gives the first variant of that size, or an empty object when there is none. A check that a
// field is absent would pass on that empty object, so check a field that must be present first.
QJsonObject variantOfSize(const QJsonObject& product, const QString& size) {
    for (const QJsonValue& variant : product.value(QStringLiteral("variants")).toArray())
        if (variant.toObject().value(QStringLiteral("size")).toString() == size)
            return variant.toObject();
    return {};
}

} // namespace

// Runs each private slot as a test; a slot named like another with _data added fills the table of
// rows that the other is run with, once per row. The first tests call the CSV and number readers
// directly, while those on import, export and search build their own Office, so no test sees
// another's data and their order doesn't matter. The upgrade test makes its own SQLite file, as it
// needs one in the older layout.
class TestCatalogueFiles : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a file, the separator to be detected, and for each record its cells and the
    // line it starts on. The header counts as a record.
    void readsSpreadsheetFiles_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::newRow("semicolons, byte order mark, CRLF")
            << QByteArray("\xEF\xBB\xBFsku;price\r\nA;1\r\nB;2\r\n") << QStringLiteral(";")
            << QList<int>{1, 2, 3}
            << QList<QStringList>{{QStringLiteral("sku"), QStringLiteral("price")},
                                  {QStringLiteral("A"), QStringLiteral("1")},
                                  {QStringLiteral("B"), QStringLiteral("2")}};
        QTest::newRow("commas, quotes, a line break in a cell, blank lines")
            << QByteArray("sku,titleFr\n\"A,1\",\"dit \"\"bon\"\"\"\n\nB,\"deux\nlignes\"\nC,x")
            << QStringLiteral(",") << QList<int>{1, 2, 4, 6}
            << QList<QStringList>{{QStringLiteral("sku"), QStringLiteral("titleFr")},
                                  {QStringLiteral("A,1"), QStringLiteral("dit \"bon\"")},
                                  {QStringLiteral("B"), QStringLiteral("deux\nlignes")},
                                  {QStringLiteral("C"), QStringLiteral("x")}};
        // The commas outnumber the semicolons here, two to one on the second line, so counting
        // separators over the whole file would choose wrongly.
        QTest::newRow("a semicolon file whose cells hold commas")
            << QByteArray("sku;titleFr\nA;Eau, 1,5 L\n") << QStringLiteral(";") << QList<int>{1, 2}
            << QList<QStringList>{{QStringLiteral("sku"), QStringLiteral("titleFr")},
                                  {QStringLiteral("A"), QStringLiteral("Eau, 1,5 L")}};
    }

    void readsSpreadsheetFiles() {
        QFETCH(QByteArray, file);
        QFETCH(QString, separator);
        QFETCH(QList<int>, lines);
        QFETCH(QList<QStringList>, records);
        const CsvReading reading = readCsv(file);
        // The table is present only when the file could be read, so this must hold before anything
        // below looks into it.
        QVERIFY(reading.table);
        QCOMPARE(QString(reading.table->separator), separator);
        // Comparing the sizes first keeps the loop's index within the table's records.
        QCOMPARE(reading.table->records.size(), records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            QCOMPARE(reading.table->records[i].line, lines[i]);
            QCOMPARE(reading.table->records[i].fields, records[i]);
        }
    }

    void unreadableFilesNameTheirLine_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("line");
        // The byte E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence, which the line
        // break after it cuts short.
        QTest::newRow("Latin-1 on line 3")
            << QByteArray("sku;titleFr\nA;Eau\nB;Caf\xE9\n") << int(CsvProblem::Kind::NotUtf8) << 3;
        // C0 AF would be a slash written in two bytes instead of one. UTF-8 forbids such longer
        // forms, so the reader must refuse it and not decode it.
        QTest::newRow("an overlong UTF-8 form")
            << QByteArray("sku\n\xC0\xAF\n") << int(CsvProblem::Kind::NotUtf8) << 2;
        // An open quote swallows everything to the end of the file, so the useful line to name is
        // where it was opened, 2, and not where the reading stopped.
        QTest::newRow("a quote never closed, from line 2")
            << QByteArray("sku;titleFr\nA;\"Eau\nB;x\n") << int(CsvProblem::Kind::UnclosedQuote)
            << 2;
        QTest::newRow("nothing but blank lines")
            << QByteArray("\r\n ; \r\n") << int(CsvProblem::Kind::Empty) << 1;
    }

    void unreadableFilesNameTheirLine() {
        QFETCH(QByteArray, file);
        QFETCH(int, kind);
        QFETCH(int, line);
        const CsvReading reading = readCsv(file);
        QVERIFY(!reading.table);
        QCOMPARE(int(reading.problem.kind), kind);
        QCOMPARE(reading.problem.line, line);
    }

    void wholeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("negativeAllowed");
        QTest::addColumn<qint64>("value");
        // Holds a CatalogueProblem as an int so that -1 can mean success. In rows that expect a
        // problem, the value column is only a filler and isn't compared.
        QTest::addColumn<int>("problem"); // -1: none
        const int none = -1;
        QTest::newRow("plain") << QStringLiteral("1200") << false << qint64(1200) << none;
        QTest::newRow("grouped by a space")
            << QStringLiteral(" 1 200 ") << false << qint64(1200) << none;
        // U+202F is what French number formatting puts between thousands, so cells copied from a
        // spreadsheet can hold it in place of a plain space.
        QTest::newRow("grouped by a narrow no-break space")
            << QStringLiteral("1\u202F200") << false << qint64(1200) << none;
        QTest::newRow("Arabic-Indic digits")
            << QStringLiteral("\u0661\u0662\u0660\u0660") << false << qint64(1200) << none;
        // A fraction is refused outright: it must not be cut to 12, nor have its comma taken for
        // grouping and be read as 125.
        QTest::newRow("a decimal comma") << QStringLiteral("12,5") << false << qint64(0)
                                         << int(CatalogueProblem::NotWholeNumber);
        QTest::newRow("a decimal point") << QStringLiteral("12.5") << false << qint64(0)
                                         << int(CatalogueProblem::NotWholeNumber);
        QTest::newRow("negative where it may not be")
            << QStringLiteral("-3") << false << qint64(0) << int(CatalogueProblem::Negative);
        QTest::newRow("negative where it may")
            << QStringLiteral("-3") << true << qint64(-3) << none;
        // Spaces alone count as an empty cell, reported as Required and not as a malformed number.
        QTest::newRow("empty") << QStringLiteral("  ") << false << qint64(0)
                               << int(CatalogueProblem::Required);
        // This text is exactly 2^53 and is already refused, so the largest value accepted can be
        // at most 9007199254740991. From 2^53 on, a double no longer tells every whole number from
        // the next.
        QTest::newRow("past 2^53") << QStringLiteral("9007199254740992") << false << qint64(0)
                                   << int(CatalogueProblem::OutOfRange);
        QTest::newRow("a space at the end of the digits")
            << QStringLiteral("12 ") << false << qint64(12) << none;
        // Spaces are dropped between digits and at the ends, but they don't hide what follows: the
        // letter makes the whole cell invalid instead of giving 12.
        QTest::newRow("a space not between digits") << QStringLiteral("12 a") << false << qint64(0)
                                                    << int(CatalogueProblem::NotWholeNumber);
    }

    void wholeNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, negativeAllowed);
        QFETCH(qint64, value);
        QFETCH(int, problem);
        // The result holds either the number or the problem. std::get throws when asked for the
        // one it doesn't hold, so a wrong kind of outcome can't pass as a value.
        const std::variant<qint64, CatalogueProblem> read = wholeNumber(text, negativeAllowed);
        if (problem < 0)
            QCOMPARE(std::get<qint64>(read), value);
        else
            QCOMPARE(int(std::get<CatalogueProblem>(read)), problem);
    }

    void importsProductsAndVariants() {
        Office office;
        QVERIFY(office.opened);
        const qint64 before = office.office->feed.position(office.store);
        const ImportReport report = office.import(spreadsheet);
        QVERIFY2(report.problems.isEmpty(), qPrintable(described(report.problems)));
        // An unknown column is no problem: the import goes on and names it in the report. The
        // header's SKU and TitleFr are recognised although their case differs from the usual
        // names.
        QCOMPARE(report.ignoredColumns, QStringList{QStringLiteral("Remarque")});
        // The header and the blank last line aren't counted, which leaves the two products and the
        // two variants.
        QCOMPARE(report.counts.lines, 4);
        QCOMPARE(report.counts.productsCreated, 2);
        QCOMPARE(report.counts.variantsCreated, 2);
        // Three cells hold a quantity: CAF-1 has 12, TS-1-M has 5 and TS-1-L has 3. The empty cell
        // of TS-1 sets nothing.
        QCOMPARE(report.counts.stockSet, 3);
        // The feed moves once per product and not per line: the two variants reach the registers
        // inside their product's record, so four lines make two changes.
        QCOMPARE(office.office->feed.position(office.store), before + 2);

        const QHash<QString, QJsonObject> records = office.records();
        const QJsonObject coffee = records.value(QStringLiteral("CAF-1"));
        QCOMPARE(coffee.value(QStringLiteral("titleFr")).toString(),
                 QStringLiteral("Café moulu \"Prestige\""));
        QCOMPARE(coffee.value(QStringLiteral("titleAr")).toString(), QStringLiteral("قهوة مطحونة"));
        QCOMPARE(coffee.value(QStringLiteral("price")).toInteger(), 1250);
        QCOMPARE(coffee.value(QStringLiteral("stockQuantity")).toInteger(), 12);
        QCOMPARE(coffee.value(QStringLiteral("productType")).toString(), QStringLiteral("simple"));
        const QJsonObject shirt = records.value(QStringLiteral("TS-1"));
        QCOMPARE(shirt.value(QStringLiteral("productType")).toString(), QStringLiteral("variable"));
        // A variable product's quantity is the sum of its variants', here 5 + 3.
        QCOMPARE(shirt.value(QStringLiteral("stockQuantity")).toInteger(), 8);
        const QJsonObject medium = variantOfSize(shirt, QStringLiteral("M"));
        QCOMPARE(medium.value(QStringLiteral("sku")).toString(), QStringLiteral("TS-1-M"));
        QCOMPARE(medium.value(QStringLiteral("color")).toString(), QStringLiteral("Rouge"));
        // The sku compared above has shown that the variant was found, so a missing price here
        // really means that its cell was left empty.
        QVERIFY(!medium.contains(QStringLiteral("price"))); // the product's
        QCOMPARE(
            variantOfSize(shirt, QStringLiteral("L")).value(QStringLiteral("price")).toInteger(),
            1600);
        // The file's 12 went to the importing branch only; the store's other branch still has none
        // of this product.
        QCOMPARE(
            office.office->stock.quantity(
                office.otherBranch,
                office.office->catalogue.find(coffee.value(QStringLiteral("uuid")).toString())->id),
            0);
    }

    void importingAgainChangesNothing() {
        Office office;
        QVERIFY(office.opened);
        QVERIFY(office.import(spreadsheet).problems.isEmpty());
        // The position is the strictest witness: had the second import rewritten a product with
        // equal values, the feed would have moved and every register would fetch it again.
        const qint64 position = office.office->feed.position(office.store);
        const ImportReport again = office.import(spreadsheet);
        QVERIFY(again.problems.isEmpty());
        QCOMPARE(again.counts.productsCreated, 0);
        QCOMPARE(again.counts.productsUpdated, 0);
        QCOMPARE(again.counts.productsUnchanged, 2);
        QCOMPARE(again.counts.stockSet, 0);
        QCOMPARE(office.office->feed.position(office.store), position);

        // The price is replaced together with the stock after it, so only CAF-1's line matches.
        // One changed product must move the feed by exactly one.
        QByteArray repriced = spreadsheet;
        repriced.replace("1 250;12", "1 300;12");
        const ImportReport changed = office.import(repriced);
        QCOMPARE(changed.counts.productsUpdated, 1);
        QCOMPARE(changed.updatedProducts.size(), 1);
        QCOMPARE(office.office->feed.position(office.store), position + 1);
        QCOMPARE(office.records()
                     .value(QStringLiteral("CAF-1"))
                     .value(QStringLiteral("price"))
                     .toInteger(),
                 1300);
    }

    void anExportImportsBackUnchanged() {
        Office office;
        QVERIFY(office.opened);
        // Adds 60 products of the demo catalogue, so the round trip also covers more than the two
        // awkward products imported next.
        seedProducts(*office.office, office.store, 60);
        // These two are the cases an export could spoil: a sku and a title that a spreadsheet
        // would run as formulas, and a product whose stock is about to go below zero.
        QVERIFY(office
                    .import("sku;titleFr;price;stockQuantity\n"
                            "=SUM(A1);=HYPERLINK(\"x\");10;1\n"
                            "OVERSOLD;Vendu hors ligne;20;0\n")
                    .problems.isEmpty());
        const ProductRef oversold =
            *office.office->catalogue.find(office.records()
                                               .value(QStringLiteral("OVERSOLD"))
                                               .value(QStringLiteral("uuid"))
                                               .toString());
        // Set directly, because an import refuses a negative quantity and so couldn't bring about
        // this state.
        office.office->stock.set(office.store, office.branch, oversold.id, 0, -4);

        const QByteArray file = office.exported();
        // The byte order mark makes spreadsheets read the file as UTF-8. The column names are the
        // ones the import knows, so none is ignored on the way back.
        QVERIFY(file.startsWith("\xEF\xBB\xBFsku;barcode;titleFr;titleAr;titleEn;price;"
                                "stockQuantity;parentSku;size;color\r\n"));
        // The leading apostrophe belongs to the file only. The import has to take it off again, or
        // the sku would no longer match and a second product would be created.
        QVERIFY(file.contains("'=SUM(A1);")); // a formula stays text in a spreadsheet
        // Writing -4 would make the import refuse the file, and writing 0 would overwrite the real
        // quantity. An empty cell leaves the stock alone, which the last check of this test
        // confirms.
        QVERIFY(file.contains("OVERSOLD;;Vendu hors ligne;;;20;;")); // below zero: left empty
        const qint64 position = office.office->feed.position(office.store);
        const ImportReport back = office.import(file);
        QVERIFY(back.problems.isEmpty());
        QCOMPARE(back.counts.productsCreated, 0);
        QCOMPARE(back.counts.productsUpdated, 0);
        QCOMPARE(back.counts.variantsUpdated, 0);
        QCOMPARE(back.counts.stockSet, 0);
        QCOMPARE(office.office->feed.position(office.store), position);
        // Looking the product up by its sku without the apostrophe, then reading its title, shows
        // that both cells came back exactly as they were.
        QCOMPARE(office.records()
                     .value(QStringLiteral("=SUM(A1)"))
                     .value(QStringLiteral("titleFr"))
                     .toString(),
                 QStringLiteral("=HYPERLINK(\"x\")"));
        QCOMPARE(office.office->stock.quantity(office.branch, oversold.id), -4);
    }

    void updatesKeepWhatTheFileLeavesOut() {
        Office office;
        QVERIFY(office.opened);
        QVERIFY(office.import(spreadsheet).problems.isEmpty());
        // This file has no titleAr or stockQuantity column, so both values must stay as the first
        // import left them.
        QVERIFY(office.import("sku;titleFr;price\nCAF-1;Café moulu;1250\n").problems.isEmpty());
        QJsonObject coffee = office.records().value(QStringLiteral("CAF-1"));
        QCOMPARE(coffee.value(QStringLiteral("titleAr")).toString(), QStringLiteral("قهوة مطحونة"));
        QCOMPARE(coffee.value(QStringLiteral("stockQuantity")).toInteger(), 12);
        // Here the titleAr column is present but its cell is empty, and that clears the title. A
        // missing column keeps a value; an empty text cell erases it.
        QVERIFY(office.import("sku;titleFr;titleAr;price\nCAF-1;Café moulu;;1250\n")
                    .problems.isEmpty());
        coffee = office.records().value(QStringLiteral("CAF-1"));
        QCOMPARE(coffee.value(QStringLiteral("titleAr")).toString(), QString());
    }

    void badFilesChangeNothing_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("column");
        QTest::addColumn<CatalogueProblem>("problem");
        const QByteArray header = "sku;titleFr;price;stockQuantity;barcode;parentSku;size\n";
        const QByteArray good = "NEW-1;Nouveau;100;1;;;\n";
        QTest::newRow("a price with a decimal comma")
            << header + good + "NEW-2;Autre;12,5;;;;\n"
            << 3 << QStringLiteral("price") << CatalogueProblem::NotWholeNumber;
        QTest::newRow("a negative stock")
            << header + good + "NEW-2;Autre;10;-4;;;\n"
            << 3 << QStringLiteral("stockQuantity") << CatalogueProblem::Negative;
        // The skus differ only in case, so NEW-1 and new-1 have to count as the same one.
        QTest::newRow("a sku twice in the file")
            << header + good + "new-1;Encore;10;;;;\n"
            << 3 << QStringLiteral("sku") << CatalogueProblem::SkuRepeated;
        // The barcode belongs to CAF-250, which the test creates before it reads the file.
        QTest::newRow("a barcode of another product")
            << header + good + "NEW-2;Autre;10;;6130000000008;;\n"
            << 3 << QStringLiteral("barcode") << CatalogueProblem::BarcodeTaken;
        QTest::newRow("a missing title")
            << header + good + "NEW-2;;10;;;;\n"
            << 3 << QStringLiteral("titleFr") << CatalogueProblem::Required;
        QTest::newRow("no titleFr column")
            << QByteArray("sku;price\nNEW-1;100\n") << 1 << QStringLiteral("titleFr")
            << CatalogueProblem::MissingColumn;
        // The encoding is checked before there are any cells, so the problem has a line but no
        // column.
        QTest::newRow("a Latin-1 file") << header + good + "NEW-2;Caf\xE9;10;;;;\n"
                                        << 3 << QString() << CatalogueProblem::NotUtf8;
        QTest::newRow("a variant of no product")
            << header + good + "V-1;;;;;NOPE;M\n"
            << 3 << QStringLiteral("parentSku") << CatalogueProblem::ParentUnknown;
        QTest::newRow("a variant of a variant")
            << header + good + "V-1;;;;;NEW-1;M\nV-2;;;;;V-1;L\n"
            << 4 << QStringLiteral("parentSku") << CatalogueProblem::ParentIsVariant;
        QTest::newRow("a size on a product's line")
            << header + good + "NEW-2;Autre;10;;;;XL\n"
            << 3 << QStringLiteral("size") << CatalogueProblem::NotForProduct;
        // TS-M is already a variant of TS in the database, so a line without parentSku may not
        // turn that sku into a product.
        QTest::newRow("a product's line with an existing variant's sku")
            << header + good + "TS-M;Autre;10;;;;\n"
            << 3 << QStringLiteral("sku") << CatalogueProblem::SkuTaken;
    }

    void badFilesChangeNothing() {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QString, column);
        QFETCH(CatalogueProblem, problem);
        Office office;
        QVERIFY(office.opened);
        // These two products give the rows something to clash with: a taken barcode, and a sku
        // that belongs to a variant.
        office.office->catalogue.create(
            office.store, QJsonObject{{QStringLiteral("titleFr"), QStringLiteral("Café")},
                                      {QStringLiteral("sku"), QStringLiteral("CAF-250")},
                                      {QStringLiteral("barcode"), QStringLiteral("6130000000008")},
                                      {QStringLiteral("price"), 450}});
        office.office->catalogue.create(
            office.store,
            QJsonObject{{QStringLiteral("titleFr"), QStringLiteral("T-shirt")},
                        {QStringLiteral("sku"), QStringLiteral("TS")},
                        {QStringLiteral("price"), 1200},
                        {QStringLiteral("variants"),
                         QJsonArray{QJsonObject{{QStringLiteral("sku"), QStringLiteral("TS-M")},
                                                {QStringLiteral("size"), QStringLiteral("M")}}}}});
        // Taken after the two products are created, so that any later difference comes from the
        // faulty file.
        const qint64 products = office.productCount();
        const qint64 position = office.office->feed.position(office.store);

        // The preview runs before the import, on the same data, and must already find the
        // problems. It is given neither the feed nor the stock.
        const ImportReport preview =
            previewImport(office.office->database, {office.store, office.branch}, file);
        QVERIFY(!preview.problems.isEmpty());
        const FieldProblem& first = preview.problems.first();
        QCOMPARE(first.line, line);
        QCOMPARE(first.column, column);
        QCOMPARE(first.problem, problem);

        const ImportReport imported = office.import(file);
        QCOMPARE(imported.problems.size(), preview.problems.size());
        QCOMPARE(office.productCount(), products);
        QCOMPARE(office.office->feed.position(office.store), position);
    }

    void searchFindsWordsInAnyTitleOrCode_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("skus");
        const QStringList both{QStringLiteral("TS-1"), QStringLiteral("CAF-1")}; // newest first
        QTest::newRow("everything") << QString() << both;
        QTest::newRow("without accents or case")
            << QStringLiteral("CAFE") << QStringList{QStringLiteral("CAF-1")};
        QTest::newRow("every word, any order")
            << QStringLiteral("prestige Moulu") << QStringList{QStringLiteral("CAF-1")};
        // Every word must match the same product: moulu is in the coffee's title and rouge is only
        // a colour of the shirt, so nothing is found.
        QTest::newRow("a word missing") << QStringLiteral("moulu rouge") << QStringList();
        QTest::newRow("Arabic title")
            << QStringLiteral("قهوة") << QStringList{QStringLiteral("CAF-1")};
        // A variant's sku leads to its product, which is what the search lists; variants have no
        // rows of their own.
        QTest::newRow("a variant's sku")
            << QStringLiteral("ts-1-l") << QStringList{QStringLiteral("TS-1")};
        // Codes match anywhere inside and not only from their start: both CAF-1 and TS-1 contain
        // this.
        QTest::newRow("part of a code") << QStringLiteral("-1") << both;
        QTest::newRow("nothing like it") << QStringLiteral("zzz") << QStringList();
    }

    void searchFindsWordsInAnyTitleOrCode() {
        QFETCH(QString, query);
        QFETCH(QStringList, skus);
        Office office;
        QVERIFY(office.opened);
        QVERIFY(office.import(spreadsheet).problems.isEmpty());
        const CatalogueSearch search(office.office->database);
        QCOMPARE(skusFound(search, office.store, {query}), skus);
        // Both matches fit on one page, so the total must equal the number of skus listed.
        QCOMPARE(search.search(office.store, {query}).total, skus.size());
    }

    // The search keeps its texts in memory: each edit, archive and import must reach them,
    // and another back office on the same database must see the same.
    void searchFollowsEveryChange() {
        Office office;
        QVERIFY(office.opened);
        QVERIFY(office.import(spreadsheet).problems.isEmpty());
        const CatalogueSearch search(office.office->database);
        // Finding nothing is expected, but the search has to run once before the rename: its texts
        // are then already in memory, and the checks below would catch it using old ones.
        QCOMPARE(skusFound(search, office.store, {QStringLiteral("polo")}), QStringList());

        // Both titles that contain the word are changed, the French and the English. If one were
        // left, t-shirt would still find the product.
        QByteArray renamed = spreadsheet;
        renamed.replace("T-shirt été", "Polo été").replace("Summer T-shirt", "Summer polo");
        QVERIFY(office.import(renamed).problems.isEmpty());
        QCOMPARE(skusFound(search, office.store, {QStringLiteral("polo")}),
                 QStringList{QStringLiteral("TS-1")});
        QCOMPARE(skusFound(search, office.store, {QStringLiteral("t-shirt")}), QStringList());

        const qint64 coffee = office.office->catalogue
                                  .find(office.records()
                                            .value(QStringLiteral("CAF-1"))
                                            .value(QStringLiteral("uuid"))
                                            .toString())
                                  ->id;
        office.office->catalogue.setArchived(coffee, true);
        // An ordinary search leaves archived products out, and one with archived set lists only
        // those, so each product appears in exactly one of the two.
        QCOMPARE(skusFound(search, office.store, {}), QStringList{QStringLiteral("TS-1")});
        ProductSearch archived;
        archived.archived = true;
        QCOMPARE(skusFound(search, office.store, archived), QStringList{QStringLiteral("CAF-1")});

        // Built after all the changes, this one has to gather its texts from the database, and
        // must agree with the search that followed the changes one by one.
        const CatalogueSearch elsewhere(office.office->database);
        QCOMPARE(skusFound(elsewhere, office.store, {QStringLiteral("polo")}),
                 QStringList{QStringLiteral("TS-1")});
        QCOMPARE(skusFound(elsewhere, office.store, archived),
                 QStringList{QStringLiteral("CAF-1")});
    }

    void searchPagesCountEveryMatch() {
        Office office;
        QVERIFY(office.opened);
        seedProducts(*office.office, office.store, 7);
        const CatalogueSearch search(office.office->database);
        ProductSearch query;
        query.pageSize = 3;
        QStringList seen;
        // Pages count from 1. Seven products in pages of three give 3, 3 and 1 rows, while the
        // total stays 7 on each page.
        for (query.page = 1; query.page <= 3; ++query.page) {
            const ProductPageFound page = search.search(office.store, query);
            QCOMPARE(page.total, 7);
            QCOMPARE(page.rows.size(), query.page < 3 ? 3 : 1);
            for (const ProductRow& row : page.rows)
                seen.append(row.uuid);
        }
        // The pages gave seven rows in all, so seven different uuids mean that no product was
        // repeated on two pages or skipped between them.
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 7);
        // A page past the last one is no error, just an empty list.
        query.page = 4;
        QVERIFY(search.search(office.store, query).rows.isEmpty());
    }

    void databasesOfTheEarlierLayoutAreUpgraded() {
        if (postgresForTests())
            QSKIP("the upgrade runs the same statements on PostgreSQL; tried on SQLite");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("earlier.sqlite"));
        {
            // The third argument stops the layout at version 2. The block around this closes the
            // database before the back office opens the same file.
            Database earlier;
            QString problem;
            QVERIFY2(earlier.open(path, &problem, 2), qPrintable(problem));
            Database::Transaction transaction(earlier);
            earlier.insert(QStringLiteral("INSERT INTO stores (uuid, name) VALUES (?, ?)"),
                           {QStringLiteral("6b3f2f1e-8a2c-4e0b-9d55-3b8e2f6a1c90"),
                            QStringLiteral("Ancienne")});
            // Store 1 is the row just inserted, the first in a new database. The statement can't
            // fill search_text or sku_key, so the upgrade has to work them out for this product.
            earlier.insert(
                QStringLiteral("INSERT INTO products (uuid, store_id, title_fr, title_ar,"
                               " title_en, sku, barcode, price, product_type, updated_at)"
                               " VALUES (?, 1, 'Thé à la menthe', '', '', 'THE-1',"
                               " '613', 90, 'simple', '2026-01-01T00:00:00.000Z')"),
                {QStringLiteral("0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f")});
            transaction.commit();
        }
        ServerOptions options = ServerOptions::inProcess(path);
        BackOffice office(options);
        QString problem;
        // Opened without a version this time, which is what brings the file up to the current
        // layout.
        QVERIFY2(office.database.open(path, &problem), qPrintable(problem));
        QCOMPARE(office.database.integer(QStringLiteral("SELECT MAX(version) FROM schema_version")),
                 std::optional<qint64>(3));
        Database::Rows row = office.database.run(QStringLiteral(
            "SELECT title_fr, search_text, sku_key FROM products WHERE sku = 'THE-1'"));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("Thé à la menthe"));
        // The titles, the sku and the barcode are joined in lower case without accents. The two
        // empty titles add no extra spaces: Thé à la menthe, THE-1 and 613 give exactly this text.
        QCOMPARE(row.value(1).toString(), QStringLiteral("the a la menthe the-1 613"));
        QCOMPARE(row.value(2).toString(), QStringLiteral("the-1"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCatalogueFiles)
#include "test_backoffice_catalogue_files.moc"
