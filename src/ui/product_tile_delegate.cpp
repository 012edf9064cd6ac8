#include "product_tile_delegate.h"

#include "catalogue_grid_model.h"
#include "pos_colors.h"
#include "widgets_util.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace kavenori {

namespace {

constexpr int padding = 15;
constexpr qreal radius = 16;

// Where a text starts: at the start edge of the view, whichever way the text
// itself runs (a French title in the Arabic view still reads left to right).
QTextOption startAligned(const QString& text, Qt::LayoutDirection viewDirection,
                         Qt::Alignment vertical) {
    QTextOption option(Qt::AlignAbsolute | vertical |
                       (viewDirection == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

// Draws text on at most maxLines lines in the rectangle, the last one elided.
void drawWrapped(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect,
                 int maxLines, Qt::LayoutDirection viewDirection) {
    QTextOption option = startAligned(text, viewDirection, Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    bool cut = false;
    qreal y = 0;
    layout.beginLayout();
    for (int count = 0; count < maxLines; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        cut = line.textStart() + line.textLength() < text.size();
    }
    layout.endLayout();

    painter.setFont(font);
    const int whole = cut ? layout.lineCount() - 1 : layout.lineCount();
    for (int i = 0; i < whole; ++i)
        layout.lineAt(i).draw(&painter, rect.topLeft());
    if (!cut)
        return;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    const QFontMetricsF metrics(font);
    const QString elided =
        metrics.elidedText(text.mid(last.textStart()), Qt::ElideRight, rect.width() - 1);
    painter.drawText(QRectF(rect.left(), rect.top() + last.y(), rect.width(), last.height()),
                     elided, option);
}

} // namespace

void ProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QString title = index.data(CatalogueGridModel::TitleRole).toString();
    if (title.isNull())
        return; // the empty cells after the last tile
    const QRectF tile = QRectF(option.rect).adjusted(gap / 2.0, gap / 2.0, -gap / 2.0, -gap / 2.0);
    const Qt::LayoutDirection direction = option.direction;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->fillPath(card,
                      (option.state & QStyle::State_MouseOver) ? colors::paleBlue : Qt::white);
    painter->setPen(QPen(colors::cardBorder, 1));
    painter->drawPath(card);

    const QRectF inner = tile.adjusted(padding, padding, -padding, -padding);
    painter->setPen(colors::text);
    drawWrapped(*painter, title, ui::font(15, QFont::Bold), inner, 2, direction);

    // The bottom row: the price at the start edge, the stock at the end edge. An
    // amount reads left to right in every language ("1,850 DA").
    const QString price = index.data(CatalogueGridModel::PriceRole).toString();
    QTextOption priceOption(QStyle::visualAlignment(direction, Qt::AlignBottom | Qt::AlignLeading));
    priceOption.setTextDirection(Qt::LeftToRight);
    painter->setFont(ui::font(15, QFont::ExtraBold));
    painter->setPen(colors::primary);
    painter->drawText(inner, price, priceOption);

    const QString stock = index.data(CatalogueGridModel::StockRole).toString();
    QTextOption stockOption(
        QStyle::visualAlignment(direction, Qt::AlignBottom | Qt::AlignTrailing));
    stockOption.setTextDirection(direction);
    painter->setFont(ui::font(11, QFont::DemiBold));
    painter->setPen(index.data(CatalogueGridModel::LowStockRole).toBool() ? colors::error
                                                                          : colors::tileGreyText);
    painter->drawText(inner, stock, stockOption);
    painter->restore();
}

} // namespace kavenori
