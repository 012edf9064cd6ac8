#pragma once

#include <QWidget>

class QLabel;

namespace kavenori {

class PosHomeState;

// The sign-in screen: shown while no user is signed in.
class SignInView : public QWidget {
    Q_OBJECT
public:
    explicit SignInView(PosHomeState& state, QWidget* parent = nullptr);
    void refresh();

private:
    PosHomeState& _state;
    QLabel* _title;
    QLabel* _subtitle;
};

} // namespace kavenori
