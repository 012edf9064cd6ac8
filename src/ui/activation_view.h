#pragma once

#include <QWidget>

class QLabel;

namespace kavenori {

class PosHomeState;

// The activation screen: a user is signed in but the register has no catalogue yet.
class ActivationView : public QWidget {
    Q_OBJECT
public:
    explicit ActivationView(PosHomeState& state, QWidget* parent = nullptr);
    void refresh();

private:
    PosHomeState& _state;
    QLabel* _message;
};

} // namespace kavenori
