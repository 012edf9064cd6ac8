#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace kavenori {

// The screen's floating messages: one at a time for four seconds each; a
// message that comes while another shows waits for it to go.
class MessageQueue : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds displayTime{4000};

    explicit MessageQueue(QObject* parent = nullptr);

    void show(const QString& text);
    // The message on screen now, if any.
    const std::optional<QString>& current() const { return _current; }
    qsizetype waiting() const { return _waiting.size(); }

signals:
    // The message on screen changed (it may be none now).
    void currentChanged();

private:
    void next();

    std::optional<QString> _current;
    QQueue<QString> _waiting;
    QTimer _timer;
};

} // namespace kavenori
