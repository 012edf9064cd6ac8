#include "lock_view.h"

#include "pos_colors.h"
#include "pos_icon.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"
#include "core/json_read.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavenori {

LockView::LockView(PosHomeState& state, QWidget* parent) : QWidget(parent), _state(state) {
    auto* outer = new QGridLayout(this);
    auto* frame = ui::card();
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);
    layout->addWidget(new PosIconView({KavenoriHeroicon::lockClosed, 42, colors::primary}), 0,
                      Qt::AlignHCenter);
    layout->addSpacing(14);
    _name = ui::label(QString(), 20, QFont::ExtraBold);
    _name->setAlignment(Qt::AlignCenter);
    layout->addWidget(_name);
    outer->addWidget(frame, 0, 0, Qt::AlignCenter);
}

void LockView::refresh() {
    QString name = QStringLiteral("Kavenori POS");
    if (_state.identity()) {
        const QJsonValue value = _state.identity()->value(QStringLiteral("name"));
        if (json::present(value))
            name = json::textForm(value).value_or(name);
    }
    _name->setText(name);
}

} // namespace kavenori
