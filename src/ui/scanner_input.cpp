#include "scanner_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace kavenori {

ScannerInput::ScannerInput(QWidget* screen, std::function<bool()> active,
                           std::function<void(const QString&)> scanned)
    : QObject(screen), _screen(screen), _active(std::move(active)), _scanned(std::move(scanned)) {
    _releaseTimer.setSingleShot(true);
    // A little longer than the gap, so a burst is never cut while its keys still come.
    _releaseTimer.setInterval(int(maxGapMs) + 20);
    connect(&_releaseTimer, &QTimer::timeout, this, &ScannerInput::release);
    qApp->installEventFilter(this);
}

ScannerInput::~ScannerInput() {
    qApp->removeEventFilter(this);
}

bool ScannerInput::onScreen(QWidget* watched) const {
    return _screen && watched->window() == _screen->window();
}

bool ScannerInput::holdable(const QKeyEvent& key) const {
    const Qt::KeyboardModifiers commands =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return key.timestamp() != 0 && !key.isAutoRepeat() && commands == Qt::NoModifier &&
           key.text().size() == 1 && key.text().at(0).isPrint();
}

bool ScannerInput::eventFilter(QObject* watched, QEvent* event) {
    // A key from the window system comes to the window (a QWindow, no widget)
    // before the focused widget: it is judged once, at the widget. Judged at the
    // window as well, each key would let the one held before it go on to its
    // control, and no burst would ever gather.
    // A key its control ignores goes on to the parents and comes by again: it is
    // never one that was held, since held keys are taken whole.
    if (_replaying || event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!onScreen(widget) || !_active()) {
        release();
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const bool inBurst = !_held.empty() && key->timestamp() >= _lastAt &&
                         key->timestamp() - _lastAt <= quint64(maxGapMs);

    if (holdable(*key)) {
        if (!inBurst)
            release();
        _held.push_back({widget, std::unique_ptr<QKeyEvent>(key->clone())});
        _lastAt = key->timestamp();
        _releaseTimer.start();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && inBurst && _held.size() >= std::size_t(minimumLength)) {
        QString code;
        for (const HeldKey& held : _held)
            code += held.event->text();
        _held.clear();
        _releaseTimer.stop();
        _scanned(code);
        return true;
    }
    release();
    return false;
}

void ScannerInput::release() {
    _releaseTimer.stop();
    const std::vector<HeldKey> held = std::exchange(_held, {});
    _replaying = true;
    for (const HeldKey& key : held) {
        QObject* target = key.target ? key.target.data() : QApplication::focusWidget();
        if (target)
            QApplication::sendEvent(target, key.event.get());
    }
    _replaying = false;
}

} // namespace kavenori
