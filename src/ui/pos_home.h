#pragma once

#include "app/pos_home_state.h"

#include <QWidget>

#include <memory>

class QStackedWidget;

namespace kavenori {

class ActivationView;
class LockView;
class MessageToast;
class SellingView;
class SignInView;

// The register's one screen: shows the view its state calls for, the dialogs and
// the floating messages over it.
class PosHome : public QWidget {
    Q_OBJECT
public:
    // Without dialogs in the services, the screen opens its own modal sheets.
    PosHome(QString apiBaseUrl, PosHomeServices services, QWidget* parent = nullptr);
    ~PosHome() override;

    PosHomeState& state() { return *_state; }
    // The language of the screen, as the application root sets it.
    void setLocale(const QString& code);

    QWidget* currentView() const;
    // Each view is built the first time it is shown or asked for; the selling view
    // may be built beforehand, while the first download runs.
    LockView* lockView();
    SignInView* signInView();
    ActivationView* activationView();
    SellingView* sellingView();

signals:
    // The user picked a language on the screen.
    void onLocaleChanged(const QString& code);

private:
    void refresh(PosHomeState::Changes what);
    template <class View> View* built(View*& view);
    SellingView* sellingViewInParts();
    // The first download takes a while: meanwhile the selling view is built a part
    // per turn of the event loop. Built at once when the download is over, the
    // first in a process (its widget classes, style rules and fonts met for the
    // first time), it would hold the screen for more than a frame.
    void buildSellingViewMeanwhile();

    QStackedWidget* _views;
    std::unique_ptr<PosHomeState> _state;
    LockView* _lock = nullptr;
    SignInView* _signIn = nullptr;
    ActivationView* _activation = nullptr;
    SellingView* _selling = nullptr;
    bool _sellingPartDue = false;
    MessageToast* _toast;
};

} // namespace kavenori
