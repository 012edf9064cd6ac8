#pragma once

#include <QPushButton>

namespace kavenori {

// A push button whose icon and label are drawn as one centred group, icon first
// on the start side, the same in both directions. (Style-sheet buttons scatter
// them when the direction changes to right to left.)
class PosButton : public QPushButton {
    Q_OBJECT
public:
    // kind: "primary", "outlined" or "text", matched by the theme.
    explicit PosButton(const QString& kind, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kavenori
