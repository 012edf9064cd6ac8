/*
 * Prints start-up milestones on standard output and quits the application at the last one. Both
 * probes hang on the window's first paint; the longer one then tests the state at once and again
 * on each change it signals.
 */
#include "first_frame_probe.h"

#include "after_first_paint.h"

#include "app/pos_home_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <cstdio>

namespace kavenori {

namespace {

void printFirstFrame() {
    std::printf("first frame\n");
    std::fflush(stdout);
}

} // namespace

void quitAfterFirstFrame(QWidget* window) {
    afterFirstPaint(window, [] {
        printFirstFrame();
        QCoreApplication::quit();
    });
}

void quitWhenAbleToSell(QWidget* window, PosHomeState& state, QString code) {
    const QPointer<PosHomeState> watched(&state);
    afterFirstPaint(window, [watched, code] {
        printFirstFrame();
        if (!watched)
            return;
        // Shared, because the check is copied into the connection below and outlives this
        // callback.
        auto sinceFirstFrame = std::make_shared<QElapsedTimer>();
        sinceFirstFrame->start();
        const auto check = [watched, code, sinceFirstFrame] {
            if (!watched || watched->view() == PosView::SignIn || watched->catalogueLoading() ||
                !watched->catalogue()->findCode(code))
                return;
            std::printf("able to sell %lld ms after the first frame\n",
                        static_cast<long long>(sinceFirstFrame->elapsed()));
            std::fflush(stdout);
            QCoreApplication::quit();
        };
        QObject::connect(watched.data(), &PosHomeState::changed, watched.data(), check);
        // The state may qualify already, and no further change might come to trigger the check.
        check();
    });
}

} // namespace kavenori
