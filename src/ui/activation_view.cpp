/*
 * Builds a centred column of spinner, message and two buttons, whose clicks start the state's load
 * or logout through detach(); the constructor leaves every text empty, so refresh() has to run
 * before the view can be read, and again after a change of language.
 */
#include "activation_view.h"

#include "busy_indicator.h"
#include "pos_colors.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"
#include "core/detached.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenori {

ActivationView::ActivationView(PosHomeState& state, QWidget* parent)
    : QWidget(parent), _state(state) {
    auto* layout = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height, which keeps the column in the
    // vertical middle.
    layout->addStretch();
    layout->addWidget(new BusyIndicator(36, colors::primary), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    _message = ui::label(QString(), 15, QFont::DemiBold);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    layout->addWidget(_message);
    layout->addSpacing(12);
    _retry = ui::button(QStringLiteral("primary"));
    _retry->setObjectName(QStringLiteral("retryButton"));
    _retry->setMinimumWidth(180);
    // The view is the connection's context, so the handler, which captures this, is disconnected
    // when the view goes.
    connect(_retry, &QPushButton::clicked, this,
            [this] { detach(_state._loadBranchesAndBootstrap(), "the activation retry"); });
    layout->addWidget(_retry, 0, Qt::AlignHCenter);
    _changeAccount = ui::button(QStringLiteral("text"));
    connect(_changeAccount, &QPushButton::clicked, this,
            [this] { detach(_state._logout(), "signing out"); });
    layout->addWidget(_changeAccount, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void ActivationView::refresh() {
    _message->setText(_state.t(texts::activationNeedsConnection));
    _retry->setText(_state.t(texts::retry));
    _changeAccount->setText(_state.t(texts::changeAccount));
}

} // namespace kavenori
