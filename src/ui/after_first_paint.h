#pragma once

#include <functional>

class QWidget;

namespace kavenori {

// Runs `action` once, when the first paint of `widget` is over and its frame is
// out: work the first frame does not need waits for it instead of delaying it.
// Nothing runs if the widget goes before it is painted.
void afterFirstPaint(QWidget* widget, std::function<void()> action);

} // namespace kavenori
