/*
 * Paints a push button in two passes: the style draws the frame with no icon or label, then
 * paintEvent() lays those two out itself as one centred group. setBusy() turns the second pass off
 * and shows a child indicator instead, created on first use and then kept. sizeHint() and
 * paintEvent() share iconGap, so the room asked for allows for the gap that is drawn.
 */
#include "pos_button.h"

#include "busy_indicator.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace kavenori {

namespace {
constexpr int iconGap = 8;
}

PosButton::PosButton(const QString& kind, QWidget* parent) : QPushButton(parent) {
    // The theme selects its rules by this property, as in QPushButton[kind="primary"]. Set here,
    // it is in place before the button is first styled.
    setProperty("kind", kind);
    setCursor(Qt::PointingHandCursor);
}

QSize PosButton::sizeHint() const {
    const QSize base = QPushButton::sizeHint();
    const bool both = !icon().isNull() && !text().isEmpty();
    return {base.width() + (both ? iconGap : 0), base.height()};
}

void PosButton::setBusy(bool busy) {
    if (busy == _busy)
        return;
    _busy = busy;
    setEnabled(!busy);
    // Built once, and centred for the size the button has at this moment; resizeEvent() centres it
    // again when that size changes.
    if (busy && !_indicator) {
        _indicator =
            new BusyIndicator(22, palette().color(QPalette::Disabled, QPalette::ButtonText), this);
        _indicator->move((width() - _indicator->width()) / 2,
                         (height() - _indicator->height()) / 2);
    }
    if (_indicator)
        _indicator->setVisible(busy);
    update();
}

void PosButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    if (_indicator)
        _indicator->move((width() - _indicator->width()) / 2,
                         (height() - _indicator->height()) / 2);
}

void PosButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    const QIcon decoration = option.icon;
    // Emptied so that the style draws neither of them; the copies taken above are drawn further
    // down.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option); // background, border, focus
    if (_busy)
        return;

    const QSize iconPixels = decoration.isNull() ? QSize(0, 0) : iconSize();
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // A pixel or two of slack: the elided measure can run wider than the advance.
    const int labelWidth = label.isEmpty() ? 0 : metrics.horizontalAdvance(label) + 2;
    const int gap = iconPixels.width() > 0 && labelWidth > 0 ? iconGap : 0;
    // A 20 wide icon and a label of 60 + 2 make a group of 20 + 8 + 62 = 90, which starts at 15 in
    // a button 120 wide. In one 80 wide the group is held to 80, and the label is elided to the 52
    // left over.
    const int groupWidth = std::min(width(), iconPixels.width() + gap + labelWidth);
    const QRect group((width() - groupWidth) / 2, 0, groupWidth, height());

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (iconPixels.width() > 0) {
        // QRect::right() is left + width - 1, hence the + 1: in the 120 wide example the icon
        // starts at 104 - 20 + 1 = 85, where the text and the gap end.
        const int x = rtl ? group.right() - iconPixels.width() + 1 : group.left();
        const QRect iconRect(x, (height() - iconPixels.height()) / 2, iconPixels.width(),
                             iconPixels.height());
        decoration.paint(&painter, iconRect, Qt::AlignCenter,
                         isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    if (labelWidth > 0) {
        const int textWidth = groupWidth - iconPixels.width() - gap;
        const int x = rtl ? group.left() : group.left() + iconPixels.width() + gap;
        const QRect textRect(x, 0, textWidth, height());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText));
        painter.drawText(textRect, int(Qt::AlignVCenter | Qt::AlignHCenter),
                         metrics.elidedText(label, Qt::ElideRight, textWidth));
    }
}

} // namespace kavenori
