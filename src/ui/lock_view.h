#pragma once

#include <QWidget>

class QLabel;

namespace kavenori {

class PosHomeState;

// The lock screen: shown while the register is locked.
class LockView : public QWidget {
    Q_OBJECT
public:
    explicit LockView(PosHomeState& state, QWidget* parent = nullptr);
    void refresh();

private:
    PosHomeState& _state;
    QLabel* _name;
};

} // namespace kavenori
