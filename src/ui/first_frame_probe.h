#pragma once

#include <QObject>

namespace kavenori {

// For start-up measurements: prints "first frame" on standard output when the
// watched window has painted for the first time, then quits the application.
class FirstFrameProbe : public QObject {
    Q_OBJECT
public:
    // The variable that turns the probe on.
    static constexpr const char* variable = "KAVENORI_QUIT_AFTER_FIRST_FRAME";

    explicit FirstFrameProbe(QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kavenori
