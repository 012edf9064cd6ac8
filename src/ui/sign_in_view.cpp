#include "sign_in_view.h"

#include "widgets_util.h"

#include "app/pos_home_state.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavenori {

SignInView::SignInView(PosHomeState& state, QWidget* parent) : QWidget(parent), _state(state) {
    auto* outer = new QGridLayout(this);
    auto* frame = ui::card();
    frame->setMaximumWidth(460);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(10);
    layout->addWidget(ui::logo(0, 52, 30), 0, Qt::AlignHCenter);
    _title = ui::label(QString(), 21, QFont::ExtraBold);
    _title->setAlignment(Qt::AlignCenter);
    _subtitle = ui::label(QString(), 14, QFont::Normal, QStringLiteral("#718096"));
    _subtitle->setAlignment(Qt::AlignCenter);
    _subtitle->setWordWrap(true);
    layout->addWidget(_title);
    layout->addWidget(_subtitle);
    outer->addWidget(frame, 0, 0, Qt::AlignCenter);
}

void SignInView::refresh() {
    _title->setText(_state.t(QStringLiteral("Votre caisse, toujours prête."),
                             QStringLiteral("نقطة البيع جاهزة دائماً."),
                             QStringLiteral("Your register, always ready.")));
    _subtitle->setText(_state.t(
        QStringLiteral("Connectez-vous pour activer votre boutique et charger le catalogue."),
        QStringLiteral("سجّل الدخول لتفعيل متجرك وتحميل الكتالوج."),
        QStringLiteral("Sign in to activate your store and download its catalog.")));
}

} // namespace kavenori
