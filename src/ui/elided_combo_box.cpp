#include "elided_combo_box.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kavenori {

ElidedComboBox::ElidedComboBox(QWidget* parent) : QComboBox(parent) {
    // Sized by the layout, not by its entries (which may be many and long).
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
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
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, text.width() - 2));
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace kavenori
