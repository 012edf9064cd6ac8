#pragma once

#include <QComboBox>

namespace kavenori {

// A drop-down of the dialogs: its shown entry ends with an ellipsis when it is
// too long for the field, and long entries never widen the field. It shows the
// usual arrow of a drop-down on its end side.
class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidedComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kavenori
