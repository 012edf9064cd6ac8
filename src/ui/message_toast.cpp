#include "message_toast.h"

#include "widgets_util.h"

#include "app/message_queue.h"

#include <QAccessibleWidget>
#include <QEvent>

namespace kavenori {

namespace {

// The toast is an alert to screen readers: they announce one as it shows,
// wherever their focus is, and read its name, the message.
QAccessibleInterface* toastInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(MessageToast::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

MessageToast::MessageToast(MessageQueue& messages, QWidget* parent)
    : QLabel(parent), _messages(messages) {
    static const bool announced = (QAccessible::installFactory(toastInterface), true);
    Q_UNUSED(announced);
    setTextFormat(Qt::PlainText); // a message may quote a product's title
    setObjectName(QStringLiteral("messageToast"));
    setAlignment(Qt::AlignCenter);
    setFont(ui::font(14, QFont::DemiBold));
    setContentsMargins(18, 12, 18, 12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    parent->installEventFilter(this);
    connect(&_messages, &MessageQueue::currentChanged, this, &MessageToast::follow);
    follow();
}

bool MessageToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void MessageToast::follow() {
    const std::optional<QString>& current = _messages.current();
    if (!current) {
        hide();
        return;
    }
    // Named before it shows, so that what announces it reads the new message.
    setText(*current);
    setAccessibleName(*current);
    show();
    place();
    raise();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// As wide as the text on one line, wrapping only past 560 px or the window's width.
void MessageToast::place() {
    if (!_messages.current())
        return;
    const int maxWidth = std::max(120, std::min(560, parentWidget()->width() - 32));
    // The size hint never goes below the minimum size: lift the last message's.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWordWrap(false);
    const QSize oneLine = sizeHint();
    const bool wraps = oneLine.width() > maxWidth;
    setWordWrap(wraps);
    setFixedWidth(std::max(120, std::min(maxWidth, oneLine.width())));
    setFixedHeight(wraps ? heightForWidth(width()) : oneLine.height());
    move((parentWidget()->width() - width()) / 2, parentWidget()->height() - height() - 24);
}

} // namespace kavenori
