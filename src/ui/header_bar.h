#pragma once

#include <QFrame>

class QLabel;

namespace kavenori {

class PosHomeState;

// The top bar of the selling view: logo, then the branch and register names.
class HeaderBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int height = 74;

    explicit HeaderBar(PosHomeState& state, QWidget* parent = nullptr);
    void refresh();

private:
    PosHomeState& _state;
    QLabel* _branchName;
    QLabel* _registerName;
};

} // namespace kavenori
