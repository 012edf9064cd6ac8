#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

namespace kavenori {

// Catches what a keyboard-wedge barcode scanner types, wherever the keyboard
// focus is on the screen. A scanner types a whole code and Enter with a few
// milliseconds between keys, faster than any person: such a burst goes to the
// scan instead of into the focused control. Every other key reaches its control
// as typed, held back at most a few tens of milliseconds while it could still be
// the start of a burst.
//
// Keys are timed by the time the platform stamped on them, not by when they are
// handled, so a busy moment of the screen never splits a burst.
class ScannerInput : public QObject {
    Q_OBJECT
public:
    // Keys further apart than this are typed by a person.
    static constexpr qint64 maxGapMs = 30;
    // Shorter bursts are a person's fast fingers, not a code.
    static constexpr int minimumLength = 3;

    // active: whether scans are taken now (the selling view shows);
    // scanned: receives each code.
    ScannerInput(QWidget* screen, std::function<bool()> active,
                 std::function<void(const QString&)> scanned);
    ~ScannerInput() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        QPointer<QObject> target;
        std::unique_ptr<QKeyEvent> event;
    };

    bool onScreen(QWidget* watched) const;
    bool holdable(const QKeyEvent& key) const;
    // Sends the held keys on to where they were going, in order.
    void release();

    QPointer<QWidget> _screen;
    std::function<bool()> _active;
    std::function<void(const QString&)> _scanned;
    std::vector<HeldKey> _held;
    quint64 _lastAt = 0;
    bool _replaying = false;
    QTimer _releaseTimer;
};

} // namespace kavenori
