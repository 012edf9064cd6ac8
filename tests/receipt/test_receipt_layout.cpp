// The receipt's page and rows, without a printer: page sizes by line count,
// descriptions cut after two lines with the amount on the end side, Arabic from
// the right, mixed titles keeping each run's direction, no branch, and a cart too
// long for the tallest page.

#include "receipt_samples.h"

#include "receipt/receipt_document.h"
#include "receipt/receipt_fonts.h"

#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// Long enough to overflow two description lines on 80 mm paper as well as on 58 mm. A shorter
// title would not be cut, and the checks for the ellipsis would fail.
const QString longTitle = QStringLiteral(
    "Huile d'olive vierge extra première pression à froid, bouteille en verre de 1 L, "
    "origine Kabylie, récolte d'automne, sélection du moulin familial x1");
const QString longArabicTitle =
    QStringLiteral("زيت زيتون بكر ممتاز معصور على البارد في قارورة زجاجية سعة لتر واحد من منطقة "
                   "القبائل من محصول الخريف x1");

// Returns the first row of that kind, by reference into the page, so the page must outlive the
// result. A receipt of several articles has several Line rows, and the later ones are not
// reachable this way. A missing kind ends the whole program through qFatal, which is why nothing
// is returned after it.
const ReceiptRow& rowOf(const ReceiptPage& page, ReceiptRow::Kind kind) {
    for (const ReceiptRow& row : page.rows) {
        if (row.kind == kind)
            return row;
    }
    qFatal("no such row");
}

// Within what Qt's text layout measures to (1/64 of a point).
bool near(qreal a, qreal b) {
    // An absolute margin, because several expected positions are 0, where a relative comparison
    // would be useless. 0.05 is a little over three steps of 1/64 (about 0.016 each).
    return qAbs(a - b) < 0.05;
}

// The scripts of a line's glyph runs from left to right: "ar" for a right-to-left
// run, "lat" for the others, neighbours of the same kind merged.
QStringList runsLeftToRight(const PlacedText& line) {
    QList<QGlyphRun> runs = line.glyphs;
    // The copy is sorted by left edge, so the answer depends on where the runs stand on the paper
    // and not on the order in which they are stored.
    std::sort(runs.begin(), runs.end(), [](const QGlyphRun& a, const QGlyphRun& b) {
        return a.boundingRect().left() < b.boundingRect().left();
    });
    QStringList kinds;
    for (const QGlyphRun& run : runs) {
        const QString kind = run.isRightToLeft() ? QStringLiteral("ar") : QStringLiteral("lat");
        // One stretch of text may be split into several glyph runs. Runs placed as lat, lat, ar
        // therefore give just lat, ar, and the expected lists need not know how many runs there
        // were.
        if (kinds.isEmpty() || kinds.last() != kind)
            kinds.append(kind);
    }
    return kinds;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once for each
// row added there. Renaming one of the two without the other breaks the pair.
class TestReceiptLayout : public QObject {
    Q_OBJECT

    QFont font;

private slots:
    // Runs once before the other tests, so they all lay out with the same font.
    void initTestCase() { font = receiptFont(); }

    void thePageFollowsTheNumberOfLines_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("widthMm");
        QTest::addColumn<int>("heightMm");
        for (const int width : {58, 80}) {
            // From 5 lines on the height is 36 mm plus 9 mm a line: 5 give 81, 6 give 90, 27 give
            // 279. Below that the minimum holds (4 lines would need 72 and get 80), and above it
            // the maximum (28 would need 288 and get 280). The rows sit on both sides of each
            // limit.
            const QList<std::pair<int, int>> heights{{1, 80},   {4, 80},   {5, 81},  {6, 90},
                                                     {27, 279}, {28, 280}, {30, 280}};
            for (const auto& [lines, height] : heights)
                QTest::addRow("%d lines at %d mm", lines, width) << lines << width << height;
        }
    }

    void thePageFollowsTheNumberOfLines() {
        QFETCH(int, lines);
        QFETCH(int, widthMm);
        QFETCH(int, heightMm);
        const ReceiptPage page =
            layOutReceipt(receiptOfLines(lines, widthMm, QStringLiteral("Café x1")), font);
        QCOMPARE(page.sizeMm, QSizeF(widthMm, heightMm));
        // Points are millimetres times 72 / 25.4: 58 mm is 164.409 and 80 mm is 226.772. The
        // margin below, 11.339, is 4 mm.
        QVERIFY(near(page.sizePt().width(), widthMm == 58 ? 164.409 : 226.772));
        QVERIFY(near(page.marginPt(), 11.339));
        // Everything fits at full size, inside the margins.
        QCOMPARE(page.scale, 1.0);
        QVERIFY(page.contentHeight() <= page.sizePt().height() - 2 * page.marginPt());
        // Seven rows surround the cart, whatever its length, and each cart line has one row: 30
        // lines make 37 rows.
        QCOMPARE(page.rows.size(), lines + 7);

        // The document: one page of that size (Qt writes whole points), never rotated.
        const QByteArray pdf = receiptPdf(page);
        // The page dictionary is searched in the raw bytes. Latin-1 maps every byte to one
        // character, so binary parts of the PDF do no harm to the match.
        static const QRegularExpression mediaBox(
            QStringLiteral("/MediaBox \\[0 0 (\\S+) (\\S+)\\]"));
        const QRegularExpressionMatch box = mediaBox.match(QString::fromLatin1(pdf));
        QVERIFY(box.hasMatch());
        // A width of 164.409 points is written as 164, and 226.772 as 227.
        QCOMPARE(box.captured(1).toDouble(), qRound(page.sizePt().width()));
        QCOMPARE(box.captured(2).toDouble(), qRound(page.sizePt().height()));
        // The line break in the pattern keeps the page tree's "/Type /Pages" entry from being
        // counted as a page.
        QCOMPARE(pdf.count("/Type /Page\n"), 1);
        QVERIFY(!pdf.contains("/Rotate"));
    }

    void aLongTitleIsCutAfterTwoLinesWithItsAmountAtTheEnd_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("fr, amount on the right") << longTitle << false;
        QTest::newRow("ar, amount on the left") << longArabicTitle << true;
    }

    void aLongTitleIsCutAfterTwoLinesWithItsAmountAtTheEnd() {
        QFETCH(QString, title);
        QFETCH(bool, rightToLeft);
        for (const int width : {58, 80}) {
            const ReceiptPage page =
                layOutReceipt(receiptOfLines(1, width, title, rightToLeft), font);
            const ReceiptRow& row = rowOf(page, ReceiptRow::Kind::Line);
            QCOMPARE(row.texts.size(), 3); // two lines of description, then the amount
            const PlacedText& first = row.texts.at(0);
            const PlacedText& second = row.texts.at(1);
            const PlacedText& amount = row.texts.at(2);
            QVERIFY(title.startsWith(first.text));
            // The ellipsis takes the place of the dropped text. Once it, the joiner and the outer
            // spaces are taken off, the rest must occur in the title as it stands, so no letter
            // was changed or reordered by the cut.
            QVERIFY2(second.text.endsWith(QChar(0x2026)), qPrintable(second.text));
            // (Arabic keeps the cut letter's joined form with a zero-width joiner.)
            QVERIFY(title.contains(second.text.chopped(1).remove(QChar(0x200D)).trimmed()));
            QCOMPARE(amount.text, QStringLiteral("450 DA"));
            // Boxes are measured inside the margins, from 0 to contentWidth(). The end side is the
            // right edge at contentWidth() for French and the left edge at 0 for Arabic.
            const qreal end = rightToLeft ? amount.box.left() : amount.box.right();
            QVERIFY(near(end, rightToLeft ? 0 : page.contentWidth()));
            for (const PlacedText& line : {first, second}) {
                // Each cut line fits its column, on the start side, clear of the amount.
                QVERIFY(rightToLeft ? line.box.left() >= amount.box.right()
                                    : line.box.right() <= amount.box.left());
                QVERIFY(rightToLeft ? near(line.box.right(), page.contentWidth())
                                    : near(line.box.left(), 0));
                // The row's band has to grow with the second line, otherwise that line would run
                // into the next row.
                QVERIFY(line.box.top() >= row.band.top() && line.box.bottom() <= row.band.bottom());
            }
            // The amount is centred on the two lines.
            QVERIFY(near(amount.box.center().y(), (first.box.top() + second.box.bottom()) / 2));
        }
    }

    void arabicIsShapedAndMixedTitlesKeepEachRunsDirection_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("runs");
        // The Arabic receipt reads from the right, so the name that comes first in the string
        // stands on the right, and the Latin part after it on the left.
        QTest::newRow("ar receipt, Latin sku on the left")
            << true << QStringLiteral("قميص بولو · PL-BL-M x2")
            << QStringList{QStringLiteral("lat"), QStringLiteral("ar")};
        QTest::newRow("fr receipt, Arabic word in the middle")
            << false << QStringLiteral("Eau ماء 1,5 L x3")
            << QStringList{QStringLiteral("lat"), QStringLiteral("ar"), QStringLiteral("lat")};
    }

    void arabicIsShapedAndMixedTitlesKeepEachRunsDirection() {
        QFETCH(bool, rightToLeft);
        QFETCH(QString, description);
        QFETCH(QStringList, runs);
        const ReceiptPage page =
            layOutReceipt(receiptOfLines(1, 80, description, rightToLeft), font);
        const PlacedText& line = rowOf(page, ReceiptRow::Kind::Line).texts.first();
        // The description comes back whole, which shows that it fitted on one line and that the
        // runs below cover all of it.
        QCOMPARE(line.text, description);
        QCOMPARE(runsLeftToRight(line), runs);
        // Joined letters: the shaped glyphs are not the letters' isolated forms.
        for (const QGlyphRun& run : line.glyphs) {
            if (!run.isRightToLeft())
                continue;
            QVERIFY(run.rawFont().familyName() == QStringLiteral("Cairo"));
            // Picks the word that this row's description contains, since the glyphs compared below
            // must come from text that was drawn.
            const QString arabic = description.contains(QStringLiteral("بولو"))
                                       ? QStringLiteral("بولو")
                                       : QStringLiteral("ماء");
            // This lookup maps each character to its glyph without shaping, which gives the
            // isolated forms.
            const QList<quint32> isolated = run.rawFont().glyphIndexesForString(arabic);
            QVERIFY(!run.glyphIndexes().isEmpty());
            bool joined = false;
            // One isolated glyph absent from the run is enough. Asking for all of them to be
            // absent would be too strict: the hamza that ends the second word never joins its
            // neighbour.
            for (const quint32 glyph : isolated)
                joined |= !run.glyphIndexes().contains(glyph);
            QVERIFY(joined);
        }
    }

    void withoutABranchTheLineIsEmptyAndTheRestUnchanged() {
        ReceiptContent content = receiptOfLines(3, 58, QStringLiteral("Café x1"));
        const ReceiptPage withBranch = layOutReceipt(content, font);
        // The same content is laid out twice with only the branch name changed, so any difference
        // between the pages comes from it.
        content.branchName.clear();
        const ReceiptPage without = layOutReceipt(content, font);
        QCOMPARE(without.rows.size(), withBranch.rows.size());
        // Equal bands mean that the empty branch row keeps its height and nothing below it moves
        // up.
        for (qsizetype i = 0; i < without.rows.size(); ++i)
            QCOMPARE(without.rows.at(i).band, withBranch.rows.at(i).band);
        QCOMPARE(rowOf(without, ReceiptRow::Kind::Branch).texts.first().text, QString());
        QCOMPARE(rowOf(withBranch, ReceiptRow::Kind::Branch).texts.first().text,
                 QStringLiteral("Alger Centre"));
    }

    void aCartTooLongForThePageIsDrawnSmallerNotCut() {
        const ReceiptPage page = layOutReceipt(receiptOfLines(45, 58, longTitle), font);
        QCOMPARE(page.sizeMm, QSizeF(58, 280));
        QVERIFY(page.scale < 1);
        const qreal available = page.sizePt().height() - 2 * page.marginPt();
        // contentHeight() is the height before scaling. The tallest page leaves about 771 points
        // between its margins, so content of 1028 points would need a scale of 0.75. The 0.01
        // allows for rounding.
        QVERIFY(page.contentHeight() * page.scale <= available + 0.01);
        // The closing row is still the last and the total is still present: shrinking must not
        // drop rows from the end.
        QCOMPARE(page.rows.last().kind, ReceiptRow::Kind::Closing);
        QCOMPARE(rowOf(page, ReceiptRow::Kind::Total).texts.last().text,
                 QStringLiteral("13,500 DA"));
    }
};

// Provides main with the application object that font work needs. The moc file included next holds
// the meta-object code for the class, which is needed here because the class is declared in a
// source file and not in a header.
QTEST_MAIN(TestReceiptLayout)
#include "test_receipt_layout.moc"
