/*
 * A single-line label that lets its layout squeeze it and shortens the text at paint time. The
 * full text stays stored and serves as the accessible name.
 */
#include "elided_label.h"

#include <QPainter>
#include <QTextOption>

namespace kavenori {

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
    // The ignored width policy lets the layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == _text)
        return;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(_text), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // AlignAbsolute stops Qt from mirroring the side for right-to-left text: a Latin title in a
    // right-to-left layout stays at the right edge.
    QTextOption option(Qt::AlignAbsolute | Qt::AlignVCenter |
                       (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    option.setTextDirection(_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(rect()), shownText(), option);
}

} // namespace kavenori
