#pragma once

#include <QStyledItemDelegate>

namespace kavenori {

// Paints one product tile: a white card with the title (two lines at most,
// cut with an ellipsis) at the top, the price and the stock at the bottom.
class ProductTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int gap = 12;        // between tiles, both ways
    static constexpr qreal aspect = 1.48; // width : height of a tile

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace kavenori
