#pragma once

#include <QPushButton>

namespace kavenori {

class BusyIndicator;

// A push button whose icon and label are drawn as one centred group, icon first
// on the start side, the same in both directions. (Style-sheet buttons scatter
// them when the direction changes to right to left.)
class PosButton : public QPushButton {
    Q_OBJECT
public:
    // kind: "primary", "outlined" or "text", matched by the theme.
    explicit PosButton(const QString& kind, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // While busy the button shows a turning indicator instead of its label and
    // takes no clicks.
    void setBusy(bool busy);
    bool busy() const { return _busy; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool _busy = false;
    BusyIndicator* _indicator = nullptr;
};

} // namespace kavenori
