// The receipt's PDF read back as a reader would: pdftotext in French, Arabic
// (joined presentation forms) and English, and pdffonts: only the bundled fonts,
// so that a receipt is the same on every machine; and the print preview, whose
// PDF file output is the document's own bytes, the same at every ask.

#include "pdf_text.h"
#include "receipt_samples.h"

#include "receipt/preview_printing.h"
#include "receipt/receipt_document.h"

#include "core/wait_for.h"

#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

const QJsonObject branch{{QStringLiteral("name"), QStringLiteral("Alger Centre")}};
// Day, month, hour and minute are all single digits and day and month differ, so the printed text
// shows both the order of the date's parts and their leading zeros.
const QDateTime moment(QDate(2026, 3, 7), QTime(9, 5));

quint16 bigEndian16(const QByteArray& bytes, qsizetype at) {
    // The casts to quint8 matter where char is signed: a byte of 0x80 or more would otherwise turn
    // negative and spoil the result. Bytes 0x01 and 0x2C give 300. The caller makes sure that at +
    // 1 is inside the array.
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

// The PostScript name (name 6 of its "name" table) of a font file.
QString postScriptName(const QString& fontFile) {
    // Gives the first usable record, or an empty string when the file can't be opened or has no
    // such name.
    QFile file(fontFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The size of 12 has no effect on the result, since only the raw table is read and nothing is
    // drawn.
    const QByteArray names = QRawFont(file.readAll(), 12).fontTable("name");
    // The table's header is six bytes: the number of records is at offset 2 and the start of the
    // string storage at offset 4. A table too short for it yields zeros, and the loop does not
    // run.
    const qsizetype count = names.size() >= 6 ? bigEndian16(names, 2) : 0;
    const qsizetype strings = names.size() >= 6 ? bigEndian16(names, 4) : 0;
    // Records of 12 bytes follow the header, so three of them start at 6, 18 and 30. The loop
    // stops at the stated count or at the end of the data, whichever comes first, so a wrong count
    // can't lead outside the table.
    for (qsizetype record = 6; record + 12 <= names.size() && record < 6 + 12 * count;
         record += 12) {
        const quint16 platform = bigEndian16(names, record);
        const qsizetype length = bigEndian16(names, record + 8);
        // A record's offset counts from the start of the string storage, not from the start of the
        // table.
        const qsizetype at = strings + bigEndian16(names, record + 10);
        // Passes over the other names (family, style and so on) and any string that would run past
        // the end of the table.
        if (bigEndian16(names, record + 6) != 6 || at + length > names.size())
            continue;
        const QByteArray text = names.mid(at, length);
        if (platform == 1) // Macintosh: one byte a character
            return QString::fromLatin1(text);
        QString utf16; // Unicode and Windows: UTF-16, big-endian
        // Two bytes make one UTF-16 unit. The bound i + 1 leaves out a stray last byte when the
        // length is odd.
        for (qsizetype i = 0; i + 1 < text.size(); i += 2)
            utf16.append(QChar(bigEndian16(text, i)));
        return utf16;
    }
    return {};
}

// The fonts the register carries in its resources.
QStringList bundledFonts() {
    QStringList names;
    // entryList gives bare file names, so the folder is put back in front of each. PDF files name
    // their fonts by PostScript name, hence the reading of each file instead of a comparison by
    // file or family name.
    for (const QString& file :
         QDir(QStringLiteral(":/assets/fonts")).entryList({QStringLiteral("*.ttf")}))
        names.append(postScriptName(QStringLiteral(":/assets/fonts/") + file));
    return names;
}

} // namespace

class TestReceiptPdf : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void theTextReadsBackInEachLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("lines");
        // As a reader sees them, in visual order: the Arabic word of the mixed French
        // title runs right to left with the number before it.
        QTest::newRow("fr") << QStringLiteral("fr")
                            << QStringList{QStringLiteral("kavenori"),
                                           QStringLiteral("Alger Centre"),
                                           QStringLiteral("Café moulu 250 g x2"),
                                           QStringLiteral("900 DA"),
                                           QStringLiteral("Polo piqué · PL-BL-M x1"),
                                           QStringLiteral("1 600 DA"),
                                           QStringLiteral("Eau minérale 1,5 ماء L x3"),
                                           QStringLiteral("135 DA"),
                                           QStringLiteral("TOTAL"),
                                           QStringLiteral("2 635 DA"),
                                           QStringLiteral("07/03/2026 09:05"),
                                           QStringLiteral("Merci pour votre visite")};
        // Digits are the same in all three languages, while the grouping differs: a comma here and
        // in English, a space in French. The total is the sum of the three amounts: 900 + 1,600 +
        // 135 = 2,635.
        QTest::newRow("ar") << QStringLiteral("ar")
                            << QStringList{QStringLiteral("kavenori"),
                                           QStringLiteral("Alger Centre"),
                                           QStringLiteral("قهوة مطحونة 250 غ x2"),
                                           QStringLiteral("900 DA"),
                                           QStringLiteral("قميص بولو · PL-BL-M x1"),
                                           QStringLiteral("1,600 DA"),
                                           QStringLiteral("مياه معدنية 1.5 ل x3"),
                                           QStringLiteral("135 DA"),
                                           QStringLiteral("المجموع"),
                                           QStringLiteral("2,635 DA"),
                                           QStringLiteral("07/03/2026 09:05"),
                                           QStringLiteral("شكراً لزيارتكم")};
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringList{QStringLiteral("kavenori"),
                                           QStringLiteral("Alger Centre"),
                                           QStringLiteral("Ground coffee 250 g x2"),
                                           QStringLiteral("900 DA"),
                                           QStringLiteral("Piqué polo shirt · PL-BL-M x1"),
                                           QStringLiteral("1,600 DA"),
                                           QStringLiteral("Mineral water 1.5 L x3"),
                                           QStringLiteral("135 DA"),
                                           QStringLiteral("TOTAL"),
                                           QStringLiteral("2,635 DA"),
                                           QStringLiteral("07/03/2026 09:05"),
                                           QStringLiteral("Thank you for shopping")};
    }

    void theTextReadsBackInEachLanguage() {
        QFETCH(QString, language);
        QFETCH(QStringList, lines);
        // Both paper widths must give the same lines, so the narrow one may not cut or wrap these
        // titles.
        for (const int width : {58, 80}) {
            const ReceiptDocument document = makeReceiptDocument(
                receiptContent(sampleReceiptCart(), language, branch, moment, width));
            const QString text =
                pdfToText(document.pdf, folder.filePath(QStringLiteral("receipt.pdf")));
            // The text read and the expected line both go through the same normalisation. A list's
            // contains() asks for a whole equal entry, so a title with something missing or added
            // at either end does not pass.
            const QStringList read = comparableLines(text);
            for (const QString& line : lines)
                QVERIFY2(
                    read.contains(comparable(line)),
                    qPrintable(
                        QStringLiteral("%1 mm: \"%2\" not in:\n%3").arg(width).arg(line, text)));
            // Arabic (the Arabic receipt, the French one's mixed title) comes back
            // shaped: joined presentation forms.
            const bool presentationForms = std::any_of(text.begin(), text.end(), [](QChar c) {
                // The range spans Arabic Presentation Forms A and B. Its last value, U+FEFF, is
                // left out because it is the byte order mark and not a letter form.
                return c.unicode() >= 0xFB50 && c.unicode() <= 0xFEFF && c.unicode() != 0xFEFF;
            });
            // Works in both directions: French and Arabic must have at least one shaped letter,
            // and English must have none.
            QCOMPARE(presentationForms, language != QStringLiteral("en"));
        }
    }

    // A receipt draws with the bundled fonts alone: a French one too, whose amounts
    // are grouped by narrow no-break spaces (the system's fonts were embedded to
    // draw them), and whatever fonts the machine has.
    void onlyTheBundledFontsAreEmbedded_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("fr") << QStringLiteral("fr");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("en") << QStringLiteral("en");
    }

    void onlyTheBundledFontsAreEmbedded() {
        QFETCH(QString, language);
        const QStringList bundled = bundledFonts();
        // Checks the reference list before it is used. Had the name tables been misread, the
        // failure would show here with the names found, not later as a font wrongly reported as
        // foreign.
        QVERIFY2(bundled.contains(QStringLiteral("Cairo-Regular")),
                 qPrintable(bundled.join(QStringLiteral(", "))));
        const ReceiptDocument document =
            makeReceiptDocument(receiptContent(sampleReceiptCart(), language, branch, moment, 80));
        QFile file(folder.filePath(QStringLiteral("fonts.pdf")));
        // A short write would leave a damaged PDF, so the count is compared too. The file is
        // closed next, so that its bytes are on disk before they are read by path.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(document.pdf) == document.pdf.size());
        file.close();
        const QStringList embedded = pdfFonts(file.fileName());
        // With an empty list the loop below would pass without having checked a single font.
        QVERIFY(!embedded.isEmpty());
        for (const QString& name : embedded)
            QVERIFY2(bundled.contains(name),
                     qPrintable(QStringLiteral("%1 in a receipt; bundled: %2")
                                    .arg(name, bundled.join(QStringLiteral(", ")))));
    }

    // The preview's printer gets the receipt's page as the job; printing to a PDF
    // file writes the document's own bytes, again the same bytes the second time.
    void thePreviewPrintsTheDocumentsOwnBytes() {
        // Held through a shared pointer, so the bytes are still here for comparison after the
        // preview was given the document.
        const auto document = std::make_shared<const ReceiptDocument>(makeReceiptDocument(
            receiptContent(sampleReceiptCart(), QStringLiteral("ar"), branch, moment, 58)));
        QPrintPreviewDialog* dialog =
            openReceiptPreview(document, QStringLiteral("kavenori-pos-ticket.pdf"), nullptr);
        // Becomes null when the dialog is destroyed, which lets the end of the test see the
        // deletion without touching a dangling pointer.
        const QPointer<QPrintPreviewDialog> alive(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QPrinter* printer = dialog->printer();
        QCOMPARE(printer->docName(), QStringLiteral("kavenori-pos-ticket.pdf"));
        // Three articles need less than the shortest page, so the height is the minimum of 80 mm.
        QCOMPARE(printer->pageLayout().pageSize().size(QPageSize::Millimeter), QSizeF(58, 80));
        QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Portrait);
        // With fullPage on, the origin is the corner of the paper, so the printer's own margins do
        // not shift a page that already has its margins.
        QVERIFY(printer->fullPage());
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        QVERIFY(preview);
        // The pages are produced while events run, so the count is waited for and not read at
        // once.
        QTRY_COMPARE(preview->pageCount(), 1);

        const QString path = folder.filePath(QStringLiteral("printed.pdf"));
        for (int time = 0; time < 2; ++time) {
            // Without the removal, a second print that wrote nothing would still find the first
            // one's file and pass.
            QFile::remove(path);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            preview->print();
            QFile printed(path);
            QVERIFY(printed.open(QIODevice::ReadOnly));
            // A PDF drawn afresh would normally carry its own creation time and identifier, so
            // equality of every byte shows that the stored document was written out.
            QCOMPARE(printed.readAll(), document->pdf);
        }
        dialog->reject();
        // Nothing here deletes the dialog: closing it has to lead to its deletion, and events are
        // run until that happens.
        QTRY_VERIFY(!alive);
    }

    void previewingWaitsUntilThePreviewCloses() {
        const auto document = std::make_shared<const ReceiptDocument>(makeReceiptDocument(
            receiptContent(sampleReceiptCart(), QStringLiteral("fr"), branch, moment, 80)));
        // A QCoro task starts running as soon as it is called, so the preview can open although
        // nothing awaits the task yet.
        QCoro::Task<> previewing =
            previewReceipt(document, QStringLiteral("kavenori-pos-ticket.pdf"), nullptr);
        QPrintPreviewDialog* dialog = nullptr;
        // The macro evaluates the assignment again and again while events run. The cast gives null
        // for no window or for another kind, so the wait goes on until the preview is the active
        // modal window.
        QTRY_VERIFY(
            (dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())));
        // The task must still be pending while the dialog is open. Without this check, one that
        // returned at once would pass too.
        QVERIFY(!previewing.isReady());
        dialog->reject();
        // Rejecting the dialog is what lets the task end. A task can't be copied, so it is moved
        // into the wait.
        waitForTask(std::move(previewing));
    }
};

QTEST_MAIN(TestReceiptPdf)
#include "test_receipt_pdf.moc"
