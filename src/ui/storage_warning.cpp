#include "storage_warning.h"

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
    setStyleSheet(QStringLiteral("QFrame#storageWarning { background: #FFF4E5; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 8, 22, 8);
    layout->setSpacing(10);
    layout->addWidget(
        new PosIconView({KavenoriHeroicon::exclamationTriangle, 18, QColor(0x9B5A00)}));
    _text = ui::label(QString(), 12, QFont::Normal, QStringLiteral("#795000"));
    _text->setWordWrap(true);
    layout->addWidget(_text, 1);
    _retry = ui::button(QStringLiteral("text"));
    connect(_retry, &QPushButton::clicked, this, [this] { _state.retryPersistentStorage(); });
    layout->addWidget(_retry);
}

void StorageWarning::refresh() {
    _text->setText(_state.t(
        QStringLiteral("Le navigateur peut effacer les ventes hors ligne si vous supprimez les "
                       "données du site. Autorisez le stockage persistant dans les réglages du "
                       "navigateur."),
        QStringLiteral("قد يحذف المتصفح المبيعات دون اتصال عند مسح بيانات الموقع. اسمح بالتخزين "
                       "الدائم من إعدادات المتصفح."),
        QStringLiteral("The browser may erase offline sales if site data is cleared. Allow "
                       "persistent storage in your browser settings.")));
    _retry->setText(_state.t(QStringLiteral("Réessayer"), QStringLiteral("إعادة المحاولة"),
                             QStringLiteral("Retry")));
}

} // namespace kavenori
