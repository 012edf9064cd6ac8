#pragma once

// The receipt as a one-page PDF document, and the painting it is made of.

#include "receipt_layout.h"

#include <QByteArray>
#include <QPageLayout>

class QPainter;

namespace kavenori {

// The page format: the receipt's width and height, its 4 mm margins, portrait
// (the given width stays the width), painted from the paper's corner.
QPageLayout receiptPageLayout(const ReceiptPage& page);

// Paints the page with the painter's origin at the paper's top-left corner, in
// device units of `dotsPerPoint`.
void paintReceipt(QPainter& painter, const ReceiptPage& page, qreal dotsPerPoint);

// The page as a PDF document of one page.
QByteArray receiptPdf(const ReceiptPage& page);

// A receipt made once: its page and its PDF bytes. Whoever asks for the bytes
// again gets these same bytes.
struct ReceiptDocument {
    ReceiptPage page;
    QByteArray pdf;
};

// Lays the receipt out in the bundled font and renders it.
ReceiptDocument makeReceiptDocument(const ReceiptContent& content);

} // namespace kavenori
