#include "first_frame_probe.h"

#include "after_first_paint.h"

#include <QCoreApplication>

#include <cstdio>

namespace kavenori {

void quitAfterFirstFrame(QWidget* window) {
    afterFirstPaint(window, [] {
        std::printf("first frame\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

} // namespace kavenori
