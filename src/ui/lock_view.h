#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kavenori {

class PosHomeState;

// The lock screen: the user's name, the unlock button, the connection line and
// the way out to another account.
class LockView : public QWidget {
    Q_OBJECT
public:
    explicit LockView(PosHomeState& state, QWidget* parent = nullptr);
    void refresh();

    QPushButton* unlockButton() const { return _unlock; }
    QPushButton* changeAccountButton() const { return _changeAccount; }

private:
    PosHomeState& _state;
    QLabel* _name;
    QPushButton* _unlock;
    QLabel* _connection;
    QPushButton* _changeAccount;
};

} // namespace kavenori
