#include "elided_combo_box.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kavenori {

ElidedComboBox::ElidedComboBox(QWidget* parent) : QComboBox(parent) {
    // Sized by the layout, not by its entries (which may be many and long).
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setStyleSheet(QStringLiteral(
        "QComboBox { background: white; border: 1px solid #94A3B8; border-radius: 12px;"
        " padding: 9px 12px; min-height: 20px; }"
        "QComboBox:focus { border: 2px solid #20C0F1; padding: 8px 11px; }"
        "QComboBox:disabled { border: 1px solid #CBD5E1; color: #94A3B8; }"
        "QComboBox::drop-down { border: none; width: 28px; }"
        "QComboBox QAbstractItemView { background: white; selection-background-color: #EAF4FC;"
        " selection-color: #1A202C; outline: none; }"));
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
