#pragma once

#include <QLabel>

namespace kavenori {

class MessageQueue;

// Shows the message queue's current message floating near the bottom of its parent.
class MessageToast : public QLabel {
    Q_OBJECT
public:
    MessageToast(MessageQueue& messages, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();

    MessageQueue& _messages;
};

} // namespace kavenori
