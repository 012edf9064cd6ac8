#pragma once

#include <QString>

class QWidget;

namespace kavenori {

class PosHomeState;

// The variables that turn the start-up probes on.
inline constexpr const char* firstFrameProbeVariable = "KAVENORI_QUIT_AFTER_FIRST_FRAME";
inline constexpr const char* ableToSellProbeVariable = "KAVENORI_QUIT_WHEN_ABLE_TO_SELL";

// For start-up measurements: prints "first frame" on standard output once the
// window's first frame is out, then quits the application.
void quitAfterFirstFrame(QWidget* window);

// The same, then waits until the register can sell: a cashier is signed in (the
// lock view takes the offline PIN) and a scan of `code` finds its product. Prints
// "able to sell N ms after the first frame", then quits.
void quitWhenAbleToSell(QWidget* window, PosHomeState& state, QString code);

} // namespace kavenori
