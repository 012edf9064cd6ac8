// kavenori-pos-cli receipt: the receipt the register would print, from the cached
// catalogue and branch, written as a PDF file without a printer or a display.

#include "pdf_text.h"
#include "receipt_samples.h"

#include "core/sqlite_preferences_store.h"
#include "receipt/receipt_document.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// The outcome of one run of the program. The exit code starts at -1, so a run that did not finish
// passes for neither a success (0) nor a refusal (2).
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString error;
};

} // namespace

// The program runs as a separate process on a data folder this class prepares. Its PDF is
// compared, as text, with one that the test builds itself from the same products.
class TestReceiptCli : public QObject {
    Q_OBJECT

    QTemporaryDir data;

    // Puts the shared data folder in front of the arguments, so each run finds the catalogue and
    // branch stored by initTestCase().
    Run cli(const QStringList& arguments) {
        QProcess process;
        // The spy exists before the process starts, so even a very quick finish is recorded.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(POS_CLI),
                      QStringList{QStringLiteral("--data-dir"), data.path()} + arguments);
        // After a minute without the signal the default Run is returned. A program that cannot
        // start ends here too, because QProcess emits no finished() for it.
        if (!finished.wait(60000))
            return {};
        // Standard output is parsed as a whole. Anything other than one JSON object gives an empty
        // object, whose numbers read as 0.
        return {process.exitCode(),
                QJsonDocument::fromJson(process.readAllStandardOutput()).object(),
                QString::fromUtf8(process.readAllStandardError())};
    }

private slots:
    void initTestCase() {
        // A register that downloaded its catalogue and branch before.
        SqlitePreferencesStore store(data.filePath(QStringLiteral("preferences.sqlite")));
        const QJsonObject branch{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                                 {QStringLiteral("name"), QStringLiteral("Alger Centre")}};
        // Both values are stored as compact JSON text. The store is local to this function, so it
        // is destroyed before a run of the program opens the same file.
        store.apply(
            {{QStringLiteral("pos_catalogue"),
              StoredValue::ofText(QJsonDocument(smallCatalogue()).toJson(QJsonDocument::Compact))},
             {QStringLiteral("pos_branch"),
              StoredValue::ofText(QJsonDocument(branch).toJson(QJsonDocument::Compact))}});
    }

    void writesTheReceiptTheRegisterWouldPrint_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Two rows cover both writing directions and both paper widths without every combination.
        QTest::newRow("ar, 58 mm") << QStringLiteral("ar") << 58;
        QTest::newRow("fr, 80 mm") << QStringLiteral("fr") << 80;
    }

    void writesTheReceiptTheRegisterWouldPrint() {
        QFETCH(QString, language);
        QFETCH(int, width);
        const QString out = data.filePath(QStringLiteral("receipt-%1.pdf").arg(language));
        // The suffix "x2" is a quantity, and the code is found in lower case: 2 × 450 = 900. The
        // barcode adds one polo variant at 1600, which makes two lines and a total of 2500.
        const Run run =
            cli({QStringLiteral("receipt"), QStringLiteral("--width"), QString::number(width),
                 QStringLiteral("--lang"), language, QStringLiteral("--out"), out,
                 QStringLiteral("caf-250x2"), QStringLiteral("6130000000103")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.error));
        QCOMPARE(run.json.value(QStringLiteral("lines")).toInt(), 2);
        QCOMPARE(run.json.value(QStringLiteral("total")).toInt(), 900 + 1600);
        QCOMPARE(run.json.value(QStringLiteral("widthMm")).toInt(), width);
        QCOMPARE(run.json.value(QStringLiteral("heightMm")).toInt(), 80);

        // The same receipt as the register's: the same cart by the same lookup.
        Cart cart;
        cart.add(smallCatalogue().at(0).toObject(), std::nullopt, 2);
        const QJsonObject garment = polo();
        cart.add(garment, garment.value(QStringLiteral("variants")).toArray().at(0).toObject());
        // Built in this process from the branch name seeded above. Its clock is read after the
        // program's, so the printed minute can differ.
        const ReceiptDocument document = makeReceiptDocument(receiptContent(
            cart, language, QJsonObject{{QStringLiteral("name"), QStringLiteral("Alger Centre")}},
            QDateTime::currentDateTime(), width));
        QStringList written = comparableLines(pdfFileText(out));
        QStringList expected =
            comparableLines(pdfToText(document.pdf, data.filePath(QStringLiteral("expected.pdf"))));
        // Compared before the date lines are taken out, so a receipt that lacks its date still
        // fails.
        QCOMPARE(written.size(), expected.size());
        // Only the minute may differ.
        static const QRegularExpression dateTime(
            QStringLiteral("^\\d\\d/\\d\\d/\\d{4}\\d\\d:\\d\\d$"));
        // comparableLines() has already removed the spaces, so "07/03/2026 09:05" arrives as
        // "07/03/202609:05", the form the pattern expects.
        written.removeIf([](const QString& line) { return dateTime.match(line).hasMatch(); });
        expected.removeIf([](const QString& line) { return dateTime.match(line).hasMatch(); });
        QCOMPARE(written, expected);
        // Equality alone would also hold for two nearly empty texts, for example if the PDF reader
        // failed in the same way on both files.
        QVERIFY(written.size() >= 8);
    }

    // Each row has one thing wrong and is otherwise valid, so the refusal can be traced to it.
    // "POLO" is a known code, but it does not say which variant is sold.
    void refusalsAreOneLineAndWriteNothing_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("codes");
        const QStringList coffee{QStringLiteral("CAF-250")};
        QTest::newRow("width 60") << QStringLiteral("60") << QStringLiteral("fr") << coffee;
        QTest::newRow("German") << QStringLiteral("58") << QStringLiteral("de") << coffee;
        QTest::newRow("no codes") << QStringLiteral("58") << QStringLiteral("fr") << QStringList();
        QTest::newRow("unknown code")
            << QStringLiteral("58") << QStringLiteral("fr") << QStringList{QStringLiteral("NOPE")};
        QTest::newRow("a product sold by variant")
            << QStringLiteral("58") << QStringLiteral("fr") << QStringList{QStringLiteral("POLO")};
    }

    void refusalsAreOneLineAndWriteNothing() {
        QFETCH(QString, width);
        QFETCH(QString, language);
        QFETCH(QStringList, codes);
        const QString out = data.filePath(QStringLiteral("refused.pdf"));
        // The output path is valid in every row, so a missing file below is due to the refusal.
        const Run run =
            cli(QStringList{QStringLiteral("receipt"), QStringLiteral("--out"), out,
                            QStringLiteral("--width"), width, QStringLiteral("--lang"), language} +
                codes);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.error.startsWith(QStringLiteral("kavenori-pos-cli: ")));
        // Exactly one line break: the message is a single, complete line.
        QCOMPARE(run.error.count(QLatin1Char('\n')), 1);
        // All rows share this path, so a file written by one row would make the later ones fail as
        // well.
        QVERIFY(!QFile::exists(out));
    }
};

// makeReceiptDocument() also runs in this process, and Qt's fonts need a GUI application object.
QTEST_MAIN(TestReceiptCli)
#include "test_receipt_cli.moc"
