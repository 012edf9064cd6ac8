/*
 * Builds the sign-in card and ties it to PosHomeState, which holds what the user types. Each edit
 * is copied into the state, so signIn() can start the login without passing anything along. The
 * outcome comes back the other way: refresh() reads the error, the busy flag, the language and all
 * texts from the state. The widgets are made without texts, so refresh() must run before the view
 * is shown and again after the state changes.
 */
#include "sign_in_view.h"

#include "language_menu.h"
#include "pos_button.h"
#include "pos_icon.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"
#include "core/detached.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kavenori {

namespace {

// The leading position follows the layout direction: the icon sits on the left in French and on
// the right in Arabic.
QLineEdit* iconField(KavenoriHeroicon icon, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->addAction(PosIcon{icon, 24, std::nullopt}.toIcon(), QLineEdit::LeadingPosition);
    field->setMinimumHeight(44);
    return field;
}

} // namespace

// The labels are made without a parent; adding them to the card's layout gives them to the card,
// which then owns them.
SignInView::SignInView(PosHomeState& state, QWidget* parent) : QWidget(parent), _state(state) {
    auto* outer = new QGridLayout(this);
    // Made on the view at once: a filled card moved onto it would be styled again.
    auto* frame = ui::card(this);
    frame->setMaximumWidth(460);
    frame->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(6);
    layout->addWidget(ui::logo(0, 52, 30), 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    _title = ui::label(QString(), 21, QFont::ExtraBold);
    _title->setAlignment(Qt::AlignCenter);
    _subtitle = ui::label(QString(), 14, QFont::Normal, QStringLiteral("muted"));
    _subtitle->setAlignment(Qt::AlignCenter);
    _subtitle->setWordWrap(true);
    layout->addWidget(_title);
    layout->addWidget(_subtitle);
    layout->addSpacing(14);

    _emailLabel = ui::label(QString(), 13, QFont::DemiBold, QStringLiteral("fieldLabel"));
    _email = iconField(KavenoriHeroicon::envelope, frame);
    _email->setObjectName(QStringLiteral("emailField"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // textChanged also fires when code sets the text, unlike textEdited, so the state matches the
    // field however it was filled.
    connect(_email, &QLineEdit::textChanged, this,
            [this](const QString& text) { _state.setEmail(text); });
    layout->addWidget(_emailLabel);
    layout->addWidget(_email);
    layout->addSpacing(6);

    _passwordLabel = ui::label(QString(), 13, QFont::DemiBold, QStringLiteral("fieldLabel"));
    _password = iconField(KavenoriHeroicon::lockClosed, frame);
    _password->setObjectName(QStringLiteral("passwordField"));
    _password->setEchoMode(QLineEdit::Password);
    _password->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;")); // "•"
    connect(_password, &QLineEdit::textChanged, this,
            [this](const QString& text) { _state.setPassword(text); });
    // Enter in the password field does the same as a click on the button. The e-mail field has no
    // such connection.
    connect(_password, &QLineEdit::returnPressed, this, &SignInView::signIn);
    layout->addWidget(_passwordLabel);
    layout->addWidget(_password);

    _error = ui::label(QString(), 13, QFont::DemiBold, QStringLiteral("error"));
    _error->setObjectName(QStringLiteral("signInError"));
    _error->setWordWrap(true);
    layout->addSpacing(10);
    layout->addWidget(_error);
    layout->addSpacing(10);

    _signIn = new PosButton(QStringLiteral("primary"), frame);
    _signIn->setObjectName(QStringLiteral("signInButton"));
    _signIn->setFixedHeight(50);
    _signIn->setFont(ui::font(15, QFont::ExtraBold));
    connect(_signIn, &QPushButton::clicked, this, &SignInView::signIn);
    layout->addWidget(_signIn);
    layout->addSpacing(12);

    _language = new LanguageMenu(
        {QStringLiteral("Français"), QStringLiteral("العربية"), QStringLiteral("English")}, frame);
    _language->setObjectName(QStringLiteral("signInLanguage"));
    // The choice goes straight to the state. The menu is told which language to show in refresh().
    connect(_language, &LanguageMenu::languageChosen, &_state, &PosHomeState::requestLocale);
    layout->addWidget(_language);
    outer->addWidget(frame, 0, 0, Qt::AlignCenter);
}

void SignInView::signIn() {
    // The login is a task that nobody awaits here, so this returns without an outcome. Progress
    // and failure show through signingIn() and loginError() at the next refresh().
    detach(_state._login(), "signing in");
}

void SignInView::refresh() {
    _title->setText(_state.t(texts::yourRegisterAlwaysReady));
    _subtitle->setText(_state.t(texts::signInSubtitle));
    _emailLabel->setText(_state.t(texts::email));
    // Read from the label just after its text is set, so a screen reader announces the field in
    // the current language.
    _email->setAccessibleName(_emailLabel->text());
    _passwordLabel->setText(_state.t(texts::kavenoriPassword));
    _password->setAccessibleName(_passwordLabel->text());
    // Hidden while there is no error, so an empty line takes no room in the card.
    _error->setVisible(_state.loginError().has_value());
    _error->setText(_state.loginError().value_or(QString()));
    _signIn->setText(_state.t(texts::signIn));
    _signIn->setBusy(_state.signingIn());
    _language->showLanguage(_state.language());
    const Qt::LayoutDirection direction = _state._rtl() ? Qt::RightToLeft : Qt::LeftToRight;
    // alignToStart() sets an absolute side, which Qt does not mirror, so it is worked out again at
    // each refresh. The title and subtitle are centred and need none of this.
    for (QLabel* label : {_emailLabel, _passwordLabel, _error})
        ui::alignToStart(label, direction);
}

} // namespace kavenori
