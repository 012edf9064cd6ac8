// A receipt of 30 cart lines (French, Arabic and mixed titles) at 80 mm, from its
// content to the PDF bytes (layout with text shaping, then painting), beside
// painting the same page from glyphs shaped beforehand, in the same run.

#include "bench_util.h"

#include "receipt/receipt_document.h"
#include "receipt/receipt_fonts.h"

#include <QGuiApplication>

using namespace kavenori;
using namespace kavenori::bench;

namespace {

ReceiptContent thirtyLines(bool rightToLeft) {
    const QStringList titles{QStringLiteral("Café moulu 250 g x2"),
                             QStringLiteral("قهوة مطحونة 250 غ x2"),
                             QStringLiteral("Polo piqué · PL-BL-M x1"),
                             QStringLiteral("Huile d'olive vierge extra première pression à "
                                            "froid, bouteille de 1 L x1"),
                             QStringLiteral("Eau minérale ماء 1,5 L x6")};
    ReceiptContent content;
    content.widthMm = 80;
    content.rightToLeft = rightToLeft;
    content.shopTitle = QStringLiteral("kavenori");
    content.branchName = QStringLiteral("Alger Centre");
    for (int i = 0; i < 30; ++i)
        content.entries.append({titles.at(i % titles.size()),
                                QStringLiteral("%1\u202F%2 DA").arg(1 + i).arg(100 + i * 7)});
    content.totalLabel = rightToLeft ? QStringLiteral("المجموع") : QStringLiteral("TOTAL");
    content.totalAmount = QStringLiteral("98\u202F765 DA");
    content.dateTime = QStringLiteral("07/03/2026 09:05");
    content.closing =
        rightToLeft ? QStringLiteral("شكراً لزيارتكم") : QStringLiteral("Merci pour votre visite");
    return content;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    receiptFont(); // the font loads once, outside the timings
    for (const bool rightToLeft : {false, true}) {
        const ReceiptContent content = thirtyLines(rightToLeft);
        const ReceiptPage shaped = layOutReceipt(content, receiptFont());
        qsizetype bytes = 0;
        const Medians medians = interleavedMs(
            41, [&] { bytes += makeReceiptDocument(content).pdf.size(); },
            [&] { bytes += receiptPdf(shaped).size(); });
        report(rightToLeft ? "30-line receipt to PDF bytes, ar"
                           : "30-line receipt to PDF bytes, fr",
               medians.work, "same page painted, no shaping", medians.baseline);
        if (bytes == 0)
            return 1;
    }
    return 0;
}
