/*
 * Draws three quarters of a circle whose start angle comes from an endlessly looping animation,
 * one turn a second, which runs only while the widget is shown.
 */
#include "busy_indicator.h"

#include <QPainter>

namespace kavenori {

BusyIndicator::BusyIndicator(int diameter, QColor colour, QWidget* parent)
    : QWidget(parent), _diameter(diameter), _colour(colour) {
    setFixedSize(diameter, diameter);
    _turn.setStartValue(0);
    _turn.setEndValue(360);
    _turn.setDuration(1000);
    _turn.setLoopCount(-1);
    connect(&_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BusyIndicator::showEvent(QShowEvent* event) {
    _turn.start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    _turn.stop();
    QWidget::hideEvent(event);
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(2.0, _diameter / 10.0);
    painter.setPen(QPen(_colour, stroke, Qt::SolidLine, Qt::RoundCap));
    // Half of the pen's width falls outside the path; the inset keeps it within the widget.
    const QRectF circle = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // QPainter counts sixteenths of a degree anticlockwise, so the minus sign turns the arc
    // clockwise: at 90 the start is -1440.
    const int start = -_turn.currentValue().toInt() * 16;
    painter.drawArc(circle, start, 270 * 16);
}

} // namespace kavenori
