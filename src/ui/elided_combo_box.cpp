/*
 * Paints a combo box in steps so that its text can be shortened and its arrow drawn by hand. The
 * constructor detaches the width from the entries, and paintEvent draws the frame, then the elided
 * text, then the arrow on top.
 */
#include "elided_combo_box.h"

#include "pos_colors.h"

#include <QPen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kavenori {

ElidedComboBox::ElidedComboBox(QWidget* parent) : QComboBox(parent) {
    // Sized by the layout, not by its entries (which may be many and long).
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width hint is based on about eight characters, whatever the entries hold.
    setMinimumContentsLength(8);
    setProperty("field", true);
}

void ElidedComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect text =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Only the style option's copy is shortened; the entry itself keeps its full text. The width
    // is held at zero or more for very narrow fields.
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, text.width() - 2));
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);

    // The usual arrow, drawn here: the theme's flat fields leave none.
    const QRectF arrow =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    const QPointF centre = arrow.center();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(isEnabled() ? colors::greyText : colors::fieldDisabledBorder, 2,
                        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Three points around the centre make a downward chevron, 10 pixels wide and 5 high.
    const QPointF chevron[] = {centre + QPointF(-5, -2), centre + QPointF(0, 3),
                               centre + QPointF(5, -2)};
    painter.drawPolyline(chevron, 3);
}

} // namespace kavenori
