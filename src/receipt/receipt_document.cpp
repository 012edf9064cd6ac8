/*
 * Turns laid-out receipt content into a page and its PDF. The same painting routine serves the PDF
 * writer here and any other painter, with only the dots per point differing, so both get the same
 * rows and glyphs.
 */
#include "receipt_document.h"

#include "receipt_fonts.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace kavenori {

QPageLayout receiptPageLayout(const ReceiptPage& page) {
    const qreal margin = page.marginMm;
    // ExactMatch keeps the receipt's own size from being replaced by a standard paper size close
    // to it.
    QPageLayout layout(
        QPageSize(page.sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

void paintReceipt(QPainter& painter, const ReceiptPage& page, qreal dotsPerPoint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dotsPerPoint, dotsPerPoint);
    // The order matters: the margin is moved in points before the page's own scale applies, so
    // that scale shrinks or enlarges the content but not the margin.
    painter.translate(page.marginPt(), page.marginPt());
    painter.scale(page.scale, page.scale);
    for (const ReceiptRow& row : page.rows) {
        if (row.kind == ReceiptRow::Kind::Rule) {
            // A black rule 1 point thick across the width, centred in its band.
            painter.fillRect(
                QRectF(row.band.left(), row.band.center().y() - 0.5, row.band.width(), 1),
                Qt::black);
        }
        for (const PlacedText& text : row.texts) {
            painter.setPen(text.colour);
            for (const QGlyphRun& run : text.glyphs)
                painter.drawGlyphRun(text.origin, run);
        }
    }
    painter.restore();
}

QByteArray receiptPdf(const ReceiptPage& page) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter, then the writer, before the buffer is read: the PDF is
        // complete only once painting has ended.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Kavenori POS"));
        // At 72 dots per inch one dot is one point, hence the 1 passed to paintReceipt.
        writer.setResolution(72);
        writer.setPageLayout(receiptPageLayout(page));
        QPainter painter(&writer);
        paintReceipt(painter, page, 1);
    }
    return buffer.data();
}

ReceiptDocument makeReceiptDocument(const ReceiptContent& content) {
    ReceiptDocument document;
    document.page = layOutReceipt(content, receiptFont());
    document.pdf = receiptPdf(document.page);
    return document;
}

} // namespace kavenori
