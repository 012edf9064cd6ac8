#pragma once

// The receipt laid out on its page, as values: the page format and every row
// with its rectangles and its shaped text, ready to paint. Nothing here paints,
// so the layout is checked without a printer.

#include "app/receipt_content.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace kavenori {

inline constexpr qreal pointsPerMm = 72 / 25.4;
inline constexpr qreal receiptMarginMm = 4;

// The page height for a number of cart lines: (36 + 9 × lines) mm, at least 80
// and at most 280.
qreal receiptHeightMm(qsizetype lines);

// One line of text on the page: what it shows and where.
struct PlacedText {
    QString text;            // as shown; a description cut after its second line ends in "…"
    QRectF box;              // the line's extent: the text's own width, the line's height
    QPointF origin;          // the glyphs' positions are from here
    QList<QGlyphRun> glyphs; // shaped, in visual order
    QColor colour;
};

struct ReceiptRow {
    enum class Kind { ShopTitle, Branch, Rule, Line, Total, DateTime, Closing };
    Kind kind;
    QRectF band; // the row across the whole content width
    // Line: the description's lines (at most two), then the amount. Total: the
    // label, then the amount. The others: their text's lines. Rule: nothing.
    QList<PlacedText> texts;
};

// Coordinates are content points: from the top-left corner inside the margins,
// x to the right, y down, before `scale`.
struct ReceiptPage {
    QSizeF sizeMm;
    qreal marginMm = receiptMarginMm;
    // Below 1 when the rows at full size would run past the bottom margin: the
    // content is laid out wider by 1/scale and drawn smaller, so every row, the
    // total and the closing line included, stays on the one page.
    qreal scale = 1;
    bool rightToLeft = false;
    QList<ReceiptRow> rows;

    QSizeF sizePt() const { return sizeMm * pointsPerMm; }
    qreal marginPt() const { return marginMm * pointsPerMm; }
    // The content's width in content points (wider than the page's when scaled).
    qreal contentWidth() const { return (sizePt().width() - 2 * marginPt()) / scale; }
    qreal contentHeight() const { return rows.isEmpty() ? 0 : rows.last().band.bottom(); }
};

// Lays the receipt out in the font's family (its sizes and weights are the
// receipt's own).
ReceiptPage layOutReceipt(const ReceiptContent& content, const QFont& font);

} // namespace kavenori
