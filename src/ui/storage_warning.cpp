/*
 * Builds a one-row banner of icon, message and retry button, where a click asks the state to retry
 * persistent storage. refresh() only sets the texts; SellingView decides whether the banner shows.
 */
#include "storage_warning.h"

#include "pos_colors.h"
#include "pos_icon.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kavenori {

StorageWarning::StorageWarning(PosHomeState& state, QWidget* parent)
    : QFrame(parent), _state(state) {
    setObjectName(QStringLiteral("storageWarning"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 8, 22, 8);
    layout->setSpacing(10);
    layout->addWidget(
        new PosIconView({KavenoriHeroicon::exclamationTriangle, 18, colors::warningIcon}));
    _text = ui::label(QString(), 12, QFont::Normal, QStringLiteral("warning"));
    _text->setWordWrap(true);
    // The stretch gives the message all spare width, so it wraps only when the row is full and the
    // button stays at the end.
    layout->addWidget(_text, 1);
    _retry = ui::button(QStringLiteral("text"));
    connect(_retry, &QPushButton::clicked, this, [this] { _state.retryPersistentStorage(); });
    layout->addWidget(_retry);
}

void StorageWarning::refresh() {
    _text->setText(_state.t(texts::storageMayBeErased));
    _retry->setText(_state.t(texts::retry));
}

} // namespace kavenori
