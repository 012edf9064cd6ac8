#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kavenori {

class PosHomeState;

// The activation screen: a user is signed in but the register has no catalogue
// yet. It waits for the user's retry, or a change of account.
class ActivationView : public QWidget {
    Q_OBJECT
public:
    explicit ActivationView(PosHomeState& state, QWidget* parent = nullptr);
    void refresh();

    QPushButton* retryButton() const { return _retry; }
    QPushButton* changeAccountButton() const { return _changeAccount; }

private:
    PosHomeState& _state;
    QLabel* _message;
    QPushButton* _retry;
    QPushButton* _changeAccount;
};

} // namespace kavenori
