/*
 * Lays out a centred card once and fills its texts from the state in refresh(), which must run
 * before the card shows any wording and again when the user, the connection or the language
 * changes. The two buttons only start work in the state and change nothing in the view themselves.
 */
#include "lock_view.h"

#include "pos_colors.h"
#include "pos_icon.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"
#include "core/detached.h"
#include "core/json_read.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenori {

LockView::LockView(PosHomeState& state, QWidget* parent) : QWidget(parent), _state(state) {
    auto* outer = new QGridLayout(this);
    // Made on the view at once: a filled card moved onto it would be styled again.
    auto* frame = ui::card(this);
    frame->setMinimumWidth(340);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);
    layout->addWidget(new PosIconView({KavenoriHeroicon::lockClosed, 42, colors::primary}), 0,
                      Qt::AlignHCenter);
    layout->addSpacing(14);
    _name = ui::label(QString(), 20, QFont::ExtraBold);
    _name->setAlignment(Qt::AlignCenter);
    layout->addWidget(_name);
    layout->addSpacing(14);
    _unlock = ui::button(QStringLiteral("primary"));
    _unlock->setObjectName(QStringLiteral("unlockButton"));
    _unlock->setIcon(PosIcon{KavenoriHeroicon::lockOpen, 24, std::nullopt}.toIcon());
    _unlock->setIconSize({24, 24});
    _unlock->setMinimumHeight(46);
    // The handler does not wait for the outcome: the task goes to detach() with a text that names
    // it.
    connect(_unlock, &QPushButton::clicked, this,
            [this] { detach(_state._unlock(), "unlocking"); });
    layout->addWidget(_unlock);
    layout->addSpacing(8);
    _connection = ui::label(QString(), 13, QFont::Normal, QStringLiteral("muted"));
    _connection->setAlignment(Qt::AlignCenter);
    layout->addWidget(_connection);
    layout->addSpacing(8);
    _changeAccount = ui::button(QStringLiteral("text"));
    connect(_changeAccount, &QPushButton::clicked, this,
            [this] { detach(_state._logout(), "signing out"); });
    layout->addWidget(_changeAccount, 0, Qt::AlignHCenter);
    // Centred in the only cell, the card keeps its own size instead of filling the view.
    outer->addWidget(frame, 0, 0, Qt::AlignCenter);
}

void LockView::refresh() {
    // This default stands when there is no identity, when its name is absent and when the name has
    // no text form, as value_or(name) then hands the same text back.
    QString name = QStringLiteral("Kavenori POS");
    if (_state.identity()) {
        const QJsonValue value = _state.identity()->value(QStringLiteral("name"));
        if (json::present(value))
            name = json::textForm(value).value_or(name);
    }
    _name->setText(name);
    _unlock->setText(_state.t(texts::unlockRegister));
    _connection->setText(_state.online() ? _state.t(texts::connectionAvailable)
                                         : _state.t(texts::offlineMode));
    _changeAccount->setText(_state.t(texts::changeAccount));
}

} // namespace kavenori
