// A bare Qt window started the way the register starts: the baseline for the
// register's start-up and memory figures.

#include "ui/first_frame_probe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Kavenori POS"));
    window.resize(1280, 800);
    if (qEnvironmentVariableIsSet(kavenori::firstFrameProbeVariable))
        kavenori::quitAfterFirstFrame(&window);
    window.show();
    return QApplication::exec();
}
