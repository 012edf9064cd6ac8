#include "message_toast.h"

#include "widgets_util.h"

#include "app/message_queue.h"

#include <QEvent>

namespace kavenori {

MessageToast::MessageToast(MessageQueue& messages, QWidget* parent)
    : QLabel(parent), _messages(messages) {
    setObjectName(QStringLiteral("messageToast"));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setFont(ui::font(14, QFont::DemiBold));
    setStyleSheet(QStringLiteral("QLabel#messageToast { background: #1F2937; color: white;"
                                 " border-radius: 10px; padding: 12px 18px; }"));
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
    setVisible(current.has_value());
    if (!current)
        return;
    setText(*current);
    place();
    raise();
}

void MessageToast::place() {
    const int maxWidth = std::min(560, parentWidget()->width() - 32);
    setFixedWidth(std::max(120, std::min(maxWidth, sizeHint().width())));
    adjustSize();
    move((parentWidget()->width() - width()) / 2, parentWidget()->height() - height() - 24);
}

} // namespace kavenori
