#include "receipt_layout.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace kavenori {

namespace {

// Sizes in points, as the receipt's rows use them.
constexpr int titleSize = 16;
constexpr int branchSize = 9;
constexpr int lineSize = 8;
constexpr int totalSize = 11;
constexpr int smallSize = 8;
constexpr qreal ruleBand = 16;
constexpr qreal lineRowPadding = 2;
constexpr qreal columnGap = 6; // between a description (or the total label) and its amount
constexpr int descriptionLines = 2;
// Lines of text follow each other at this many times their size: Cairo's own line
// height (nearly twice the size, for stacked Arabic marks) would not leave the
// rows room on the page.
constexpr qreal lineSpacing = 1.3;

const QColor titleColour(0x0b, 0x61, 0xab);
const QColor textColour(Qt::black);

struct TextStyle {
    QFont font;
    QColor colour;
    qreal pitch; // from one line to the next
};

TextStyle style(const QFont& base, int size, bool bold, const QColor& colour = textColour) {
    QFont font(base);
    font.setPixelSize(size); // one pixel is one point on the page
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return {font, colour, size * lineSpacing};
}

// How a block of text sits in its column.
struct Placement {
    qreal width;
    Qt::Alignment alignment; // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
    Qt::LayoutDirection direction;
    int maxLines; // 0: as many as the text needs; otherwise the last is cut with "…"
};

QTextOption optionFor(const Placement& placement, QTextOption::WrapMode wrap) {
    QTextOption option(placement.alignment | Qt::AlignAbsolute);
    option.setTextDirection(placement.direction);
    option.setWrapMode(wrap);
    return option;
}

// Line `index` of a block, at its place in the column, vertically centred on its pitch.
PlacedText placedLine(QTextLayout& layout, QTextLine line, int index, const TextStyle& style,
                      qreal width) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, index * style.pitch + (style.pitch - line.height()) / 2));
    PlacedText text;
    text.text = layout.text().mid(line.textStart(), line.textLength()).trimmed();
    const QRectF natural = line.naturalTextRect();
    text.box = QRectF(natural.x(), index * style.pitch, natural.width(), style.pitch);
    text.glyphs = line.glyphRuns();
    text.colour = style.colour;
    return text;
}

// The natural width of a text on one line.
qreal singleLineWidth(const QString& text, const TextStyle& style, const Placement& placement) {
    QTextLayout layout(text, style.font);
    layout.setTextOption(optionFor(placement, QTextOption::NoWrap));
    layout.beginLayout();
    const qreal width = layout.createLine().naturalTextWidth();
    layout.endLayout();
    return width;
}

// The text from `rest` that fits on one line with "…" at its logical end. Qt's
// elision can come out a little too wide, so the result is measured again.
QString elided(const QString& rest, const TextStyle& style, const Placement& placement) {
    QString cut = QFontMetricsF(style.font).elidedText(rest, Qt::ElideRight, placement.width);
    const QChar ellipsis(0x2026);
    if (!cut.endsWith(ellipsis))
        cut = rest + ellipsis;
    while (cut.size() > 1 && singleLineWidth(cut, style, placement) > placement.width) {
        cut.chop(2);
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
        cut = cut.trimmed() + ellipsis;
    }
    return cut;
}

// A text laid out in a column from y = 0: wrapped at word boundaries (anywhere in a
// word too long for a line), at most maxLines lines. An empty text still takes a line.
QList<PlacedText> block(const QString& text, const TextStyle& style, const Placement& placement) {
    QList<PlacedText> lines;
    QTextLayout layout(text, style.font);
    layout.setTextOption(optionFor(placement, QTextOption::WrapAtWordBoundaryOrAnywhere));
    layout.beginLayout();
    int cutFrom = -1;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (placement.maxLines > 0 && int(lines.size()) == placement.maxLines - 1) {
            line.setLineWidth(placement.width);
            if (line.textStart() + line.textLength() < text.size()) {
                cutFrom = line.textStart();
                break;
            }
        }
        lines.append(placedLine(layout, line, int(lines.size()), style, placement.width));
    }
    layout.endLayout();
    if (cutFrom >= 0) {
        QTextLayout last(elided(text.mid(cutFrom), style, placement), style.font);
        last.setTextOption(optionFor(placement, QTextOption::NoWrap));
        last.beginLayout();
        lines.append(
            placedLine(last, last.createLine(), int(lines.size()), style, placement.width));
        last.endLayout();
    }
    return lines;
}

qreal heightOf(const QList<PlacedText>& lines, const TextStyle& style) {
    return std::max<qsizetype>(lines.size(), 1) * style.pitch;
}

void moveBy(QList<PlacedText>& lines, QPointF offset) {
    for (PlacedText& line : lines) {
        line.box.translate(offset);
        line.origin += offset;
    }
}

class Stacker {
public:
    Stacker(qreal width, bool rightToLeft)
        : _width(width), _direction(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight),
          _start(rightToLeft ? Qt::AlignRight : Qt::AlignLeft) {}

    void centred(ReceiptRow::Kind kind, const QString& text, const TextStyle& style,
                 Qt::LayoutDirection direction) {
        QList<PlacedText> lines = block(text, style, {_width, Qt::AlignHCenter, direction, 0});
        const qreal height = heightOf(lines, style);
        moveBy(lines, {0, _y});
        add(kind, height, lines);
    }

    void centred(ReceiptRow::Kind kind, const QString& text, const TextStyle& style) {
        centred(kind, text, style, _direction);
    }

    void space(qreal height) { _y += height; }

    void rule() { add(ReceiptRow::Kind::Rule, ruleBand, {}); }

    // A text on the start side and an amount on the end side, centred on each other.
    void split(ReceiptRow::Kind kind, const QString& text, const QString& amount,
               const TextStyle& style, int maxLines, qreal padding) {
        const Placement amountPlacement{_width, Qt::AlignLeft, Qt::LeftToRight, 1};
        QList<PlacedText> amountLine = block(amount, style, amountPlacement);
        const qreal amountWidth = amountLine.first().box.width();
        const qreal textWidth = std::max<qreal>(_width - amountWidth - columnGap, 1);
        QList<PlacedText> textLines = block(text, style, {textWidth, _start, _direction, maxLines});
        const qreal textHeight = heightOf(textLines, style);
        const qreal inner = std::max(textHeight, style.pitch);
        const bool rtl = _direction == Qt::RightToLeft;
        moveBy(textLines, {rtl ? _width - textWidth : 0, _y + padding + (inner - textHeight) / 2});
        moveBy(amountLine,
               {rtl ? 0 : _width - amountWidth, _y + padding + (inner - style.pitch) / 2});
        add(kind, inner + 2 * padding, textLines + amountLine);
    }

    QList<ReceiptRow> rows() && { return std::move(_rows); }

private:
    void add(ReceiptRow::Kind kind, qreal height, const QList<PlacedText>& texts) {
        _rows.append({kind, QRectF(0, _y, _width, height), texts});
        _y += height;
    }

    qreal _width;
    Qt::LayoutDirection _direction;
    Qt::Alignment _start;
    qreal _y = 0;
    QList<ReceiptRow> _rows;
};

QList<ReceiptRow> rowsOf(const ReceiptContent& content, const QFont& font, qreal width) {
    Stacker stack(width, content.rightToLeft);
    stack.centred(ReceiptRow::Kind::ShopTitle, content.shopTitle,
                  style(font, titleSize, true, titleColour));
    stack.space(4);
    stack.centred(ReceiptRow::Kind::Branch, content.branchName, style(font, branchSize, false));
    stack.rule();
    const TextStyle lineStyle = style(font, lineSize, false);
    for (const ReceiptEntry& entry : content.entries)
        stack.split(ReceiptRow::Kind::Line, entry.description, entry.amount, lineStyle,
                    descriptionLines, lineRowPadding);
    stack.rule();
    stack.split(ReceiptRow::Kind::Total, content.totalLabel, content.totalAmount,
                style(font, totalSize, true), 1, 0);
    stack.space(10);
    // Digits only: they read left to right in every language.
    stack.centred(ReceiptRow::Kind::DateTime, content.dateTime, style(font, smallSize, false),
                  Qt::LeftToRight);
    stack.space(8);
    stack.centred(ReceiptRow::Kind::Closing, content.closing, style(font, smallSize, false));
    return std::move(stack).rows();
}

} // namespace

qreal receiptHeightMm(qsizetype lines) {
    return std::clamp<qreal>(36 + 9 * qreal(lines), 80, 280);
}

ReceiptPage layOutReceipt(const ReceiptContent& content, const QFont& font) {
    ReceiptPage page;
    page.sizeMm = QSizeF(content.widthMm, receiptHeightMm(content.entries.size()));
    page.rightToLeft = content.rightToLeft;
    page.rows = rowsOf(content, font, page.contentWidth());
    const qreal available = page.sizePt().height() - 2 * page.marginPt();
    if (page.contentHeight() > available) {
        // Wider lines wrap less, so the rows laid out again are no taller.
        page.scale = available / page.contentHeight();
        page.rows = rowsOf(content, font, page.contentWidth());
    }
    return page;
}

} // namespace kavenori
