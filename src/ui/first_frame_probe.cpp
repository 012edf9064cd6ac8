#include "first_frame_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace kavenori {

FirstFrameProbe::FirstFrameProbe(QObject* window) : QObject(window) {
    window->installEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // Once this paint is done, the frame is out.
        QTimer::singleShot(0, [] {
            std::printf("first frame\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kavenori
