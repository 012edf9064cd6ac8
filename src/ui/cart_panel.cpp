#include "cart_panel.h"

#include "pos_colors.h"
#include "pos_icon.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kavenori {

CartPanel::CartPanel(PosHomeState& state, QWidget* parent) : QWidget(parent), _state(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);

    auto* headingRow = new QHBoxLayout();
    _heading = ui::label(QString(), 20, QFont::ExtraBold);
    _clear = ui::button(QStringLiteral("text"));
    _clear->setIcon(PosIcon{KavenoriHeroicon::trash, 24, std::nullopt}.toIcon());
    _clear->setIconSize({24, 24});
    headingRow->addWidget(_heading);
    headingRow->addStretch();
    headingRow->addWidget(_clear);
    layout->addLayout(headingRow);
    layout->addSpacing(5);

    auto* lines = new QScrollArea();
    lines->setWidgetResizable(true);
    lines->setFrameShape(QFrame::NoFrame);
    lines->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* linesContent = new QWidget();
    auto* empty = new QVBoxLayout(linesContent);
    empty->addStretch();
    auto* badge = new QLabel();
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: #EAF4FC; border-radius: 32px;"));
    badge->setPixmap(PosIcon{KavenoriHeroicon::shoppingBag, 28, colors::primary}.pixmap(
        badge->devicePixelRatioF()));
    empty->addWidget(badge, 0, Qt::AlignHCenter);
    _emptyTitle = ui::label(QString(), 14, QFont::Bold);
    _emptyHint = ui::label(QString(), 12, QFont::Normal, QStringLiteral("#718096"));
    empty->addSpacing(8);
    empty->addWidget(_emptyTitle, 0, Qt::AlignHCenter);
    empty->addSpacing(4);
    empty->addWidget(_emptyHint, 0, Qt::AlignHCenter);
    empty->addStretch();
    lines->setWidget(linesContent);
    layout->addWidget(lines, 1);

    auto* divider = new QFrame();
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #E6EDF4;"));
    layout->addSpacing(14);
    layout->addWidget(divider);
    layout->addSpacing(13);

    auto* totalRow = new QHBoxLayout();
    _totalLabel = ui::label(QString(), 15, QFont::DemiBold);
    _total = ui::label(QString(), 25, QFont::ExtraBold, QStringLiteral("#0B61AB"));
    totalRow->addWidget(_totalLabel);
    totalRow->addStretch();
    totalRow->addWidget(_total);
    layout->addLayout(totalRow);
    layout->addSpacing(12);

    _checkout = ui::button(QStringLiteral("primary"));
    _checkout->setFixedHeight(52);
    _checkout->setIcon(PosIcon{KavenoriHeroicon::banknotes, 24, Qt::white}.toIcon());
    _checkout->setIconSize({24, 24});
    _checkout->setFont(ui::font(15, QFont::ExtraBold));
    layout->addWidget(_checkout);
    layout->addSpacing(8);
    _receipt = ui::button(QStringLiteral("outlined"));
    _receipt->setIcon(PosIcon{KavenoriHeroicon::printer, 24, colors::primary}.toIcon());
    _receipt->setIconSize({24, 24});
    layout->addWidget(_receipt);
}

void CartPanel::refresh() {
    _heading->setText(
        _state.t(QStringLiteral("Panier"), QStringLiteral("السلة"), QStringLiteral("Cart")));
    _clear->setToolTip(_state.t(QStringLiteral("Vider le panier"), QStringLiteral("إفراغ السلة"),
                                QStringLiteral("Clear cart")));
    _clear->setAccessibleName(_clear->toolTip());
    _emptyTitle->setText(_state.t(QStringLiteral("Le panier est vide"),
                                  QStringLiteral("السلة فارغة"),
                                  QStringLiteral("Your cart is empty")));
    _emptyHint->setText(_state.t(QStringLiteral("Ajoutez un produit pour commencer"),
                                 QStringLiteral("أضف منتجاً للبدء"),
                                 QStringLiteral("Add a product to get started")));
    _totalLabel->setText(_state.t(QStringLiteral("Total à payer"), QStringLiteral("المجموع للدفع"),
                                  QStringLiteral("Total due")));
    _total->setText(_state._money(0));
    _checkout->setText(_state.t(QStringLiteral("Encaisser"), QStringLiteral("تحصيل الدفع"),
                                QStringLiteral("Charge customer")));
    _receipt->setText(_state.t(QStringLiteral("Aperçu du ticket"), QStringLiteral("معاينة الإيصال"),
                               QStringLiteral("Preview receipt")));
    // Selling from the cart comes with the cart itself; until then it stays empty.
    _clear->setEnabled(false);
    _checkout->setEnabled(false);
    _receipt->setEnabled(false);
}

} // namespace kavenori
