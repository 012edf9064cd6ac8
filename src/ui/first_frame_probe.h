#pragma once

class QWidget;

namespace kavenori {

// The variable that turns the first-frame probe on.
inline constexpr const char* firstFrameProbeVariable = "KAVENORI_QUIT_AFTER_FIRST_FRAME";

// For start-up measurements: prints "first frame" on standard output once the
// window's first frame is out, then quits the application.
void quitAfterFirstFrame(QWidget* window);

} // namespace kavenori
