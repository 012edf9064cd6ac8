#include "activation_view.h"

#include "busy_indicator.h"
#include "pos_colors.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kavenori {

ActivationView::ActivationView(PosHomeState& state, QWidget* parent)
    : QWidget(parent), _state(state) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(new BusyIndicator(36, colors::primary), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    _message = ui::label(QString(), 15, QFont::DemiBold);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    layout->addWidget(_message);
    layout->addStretch();
}

void ActivationView::refresh() {
    _message->setText(_state.t(
        QStringLiteral("Activation et premier téléchargement nécessitent une connexion."),
        QStringLiteral("يتطلب التفعيل والتنزيل الأول اتصالاً بالإنترنت."),
        QStringLiteral("Activation and the first catalog download require a connection.")));
}

} // namespace kavenori
