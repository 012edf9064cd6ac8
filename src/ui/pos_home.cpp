/*
 * Keeps the screen in step with the application state: a change the state reports leads to
 * refresh(), which picks the view, builds it if needed, refreshes it and brings it to the front.
 * Views are made on demand and belong to the stacked widget, with pointers kept here for reuse.
 * The selling view can also be built in steps while the activation view is showing.
 */
#include "pos_home.h"

#include "activation_view.h"
#include "after_first_paint.h"
#include "dialogs/widget_dialogs.h"
#include "lock_view.h"
#include "message_toast.h"
#include "scanner_input.h"
#include "selling_view.h"
#include "sign_in_view.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kavenori {

PosHome::PosHome(QString apiBaseUrl, PosHomeServices services, QWidget* parent)
    : QWidget(parent), _views(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("posScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // Must come before services is moved into the state below. The dialogs are given _views, which
    // the initialiser list has already created.
    if (!services.dialogs)
        services.dialogs = std::make_shared<WidgetDialogs>(this, _views);
    _state = std::make_unique<PosHomeState>(std::move(apiBaseUrl), std::move(services));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_views);
    _toast = new MessageToast(_state->messages(), this);
    new ScannerInput(
        this, [this] { return _state->view() == PosView::Selling; },
        [this](const QString& code) { _state->scanned(code); });

    connect(_state.get(), &PosHomeState::changed, this, &PosHome::refresh);
    connect(_state.get(), &PosHomeState::localeChangeRequested, this, &PosHome::onLocaleChanged);
    refresh(PosHomeState::everything);
    // The stored state (identity, catalogue, outbox) is read once the first frame
    // is out: reading it meanwhile would only slow that frame down.
    afterFirstPaint(this, [this] { _state->start(); });
}

// Members are destroyed after this body but before QWidget deletes its children, so without this
// line the children would outlive _state.
PosHome::~PosHome() {
    // The views and the sheets refer to the state: they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void PosHome::setLocale(const QString& code) {
    _state->setLanguage(code);
}

QWidget* PosHome::currentView() const {
    return _views->currentWidget();
}

// Takes the pointer by reference so that the new view is stored in the caller's member and later
// calls return the same one. addWidget() makes the stack its owner.
template <class View> View* PosHome::built(View*& view) {
    if (!view) {
        view = new View(*_state);
        _views->addWidget(view);
    }
    return view;
}

LockView* PosHome::lockView() {
    return built(_lock);
}

SignInView* PosHome::signInView() {
    return built(_signIn);
}

ActivationView* PosHome::activationView() {
    return built(_activation);
}

// Completes whatever the stepwise build has left to do, so the view may be at any stage when this
// is called.
SellingView* PosHome::sellingView() {
    sellingViewInParts()->buildRemainingParts();
    return _selling;
}

SellingView* PosHome::sellingViewInParts() {
    if (!_selling) {
        _selling = SellingView::toBuildInParts(*_state);
        _views->addWidget(_selling);
    }
    return _selling;
}

void PosHome::buildSellingViewMeanwhile() {
    if (_sellingPartDue)
        return;
    _sellingPartDue = true;
    // Clearing the flag first lets the call below queue the next step. The view is checked again
    // because it may have changed since this step was queued; a true from buildNextPart() ends the
    // chain.
    QTimer::singleShot(0, this, [this] {
        _sellingPartDue = false;
        if (_state->view() == PosView::Activation && !sellingViewInParts()->buildNextPart())
            buildSellingViewMeanwhile();
    });
}

void PosHome::refresh(PosHomeState::Changes what) {
    switch (_state->view()) {
    case PosView::Lock:
        lockView()->refresh();
        _views->setCurrentWidget(_lock);
        break;
    case PosView::SignIn:
        signInView()->refresh();
        _views->setCurrentWidget(_signIn);
        break;
    case PosView::Activation:
        activationView()->refresh();
        _views->setCurrentWidget(_activation);
        buildSellingViewMeanwhile();
        break;
    case PosView::Selling: {
        // Coming to the front it is drawn whole; in front it redraws what changed.
        const bool inFront = _selling && _views->currentWidget() == _selling;
        // inFront has to be read before this call: sellingView() may add the view to the stack,
        // and a QStackedWidget makes the first widget added to it the current one.
        sellingView()->refresh(inFront ? what : PosHomeState::everything);
        _views->setCurrentWidget(_selling);
        break;
    }
    }
}

} // namespace kavenori
