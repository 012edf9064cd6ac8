#include "header_bar.h"

#include "widgets_util.h"

#include "app/pos_home_state.h"
#include "core/json_read.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavenori {

namespace {

// The text form of a record's name, "—" without record or name.
QString nameOf(const std::optional<QJsonObject>& record) {
    if (!record)
        return QStringLiteral("—");
    const QJsonValue name = record->value(QStringLiteral("name"));
    if (!json::present(name))
        return QStringLiteral("—");
    return json::textForm(name).value_or(QStringLiteral("—"));
}

} // namespace

HeaderBar::HeaderBar(PosHomeState& state, QWidget* parent) : QFrame(parent), _state(state) {
    setObjectName(QStringLiteral("headerBar"));
    setFixedHeight(height);
    setStyleSheet(QStringLiteral(
        "QFrame#headerBar { background: white; border: none; border-bottom: 1px solid #E6EDF4; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 0, 22, 0);
    layout->setSpacing(0);
    layout->addWidget(ui::logo(138, 0, 22));
    layout->addSpacing(18);
    auto* separator = new QFrame();
    separator->setFixedSize(1, 34);
    separator->setStyleSheet(QStringLiteral("background: #E6EDF4;"));
    layout->addWidget(separator);
    layout->addSpacing(18);

    auto* location = new QVBoxLayout();
    location->setSpacing(0);
    location->addStretch();
    _branchName = ui::label(QString(), 15, QFont::Bold);
    _registerName = ui::label(QString(), 12, QFont::Normal, QStringLiteral("#718096"));
    location->addWidget(_branchName);
    location->addWidget(_registerName);
    location->addStretch();
    layout->addLayout(location, 1);
}

void HeaderBar::refresh() {
    _branchName->setText(nameOf(_state.branch()));
    _registerName->setText(nameOf(_state.register_()));
    const Qt::LayoutDirection direction = _state._rtl() ? Qt::RightToLeft : Qt::LeftToRight;
    ui::alignToStart(_branchName, direction);
    ui::alignToStart(_registerName, direction);
}

} // namespace kavenori
