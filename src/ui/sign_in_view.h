/*
 * Declares the sign-in widget, which shows the state it is given and sends input back to it. The
 * accessors hand out child widgets that the view still owns.
 */
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace kavenori {

class LanguageMenu;
class PosButton;
class PosHomeState;

// The sign-in screen: e-mail, password, the last failure, the sign-in button and
// the language.
class SignInView : public QWidget {
    Q_OBJECT
public:
    explicit SignInView(PosHomeState& state, QWidget* parent = nullptr);
    // Brings texts, error, busy button and language up to date; the constructor does not call it.
    void refresh();

    QLineEdit* emailField() const { return _email; }
    QLineEdit* passwordField() const { return _password; }
    PosButton* signInButton() const { return _signIn; }
    QLabel* errorLine() const { return _error; }

private:
    void signIn();

    // Held by reference, so the state must outlive the view.
    PosHomeState& _state;
    QLabel* _title;
    QLabel* _subtitle;
    QLabel* _emailLabel;
    QLineEdit* _email;
    QLabel* _passwordLabel;
    QLineEdit* _password;
    QLabel* _error;
    PosButton* _signIn;
    LanguageMenu* _language;
};

} // namespace kavenori
