#include "selling_view.h"

#include "cart_panel.h"
#include "catalogue_panel.h"
#include "header_bar.h"
#include "storage_warning.h"

#include "app/pos_home_state.h"
#include "app/pos_view.h"

#include <QBoxLayout>
#include <QFrame>
#include <QResizeEvent>

namespace kavenori {

SellingBody::SellingBody(CataloguePanel* catalogue, CartPanel* cart, QWidget* parent)
    : QWidget(parent), _cart(cart) {
    _layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _divider = new QFrame(this);
    _divider->setObjectName(QStringLiteral("bodyDivider"));
    _divider->setFixedWidth(1);
    _divider->setStyleSheet(QStringLiteral("background: #E6EDF4;"));
    // The ratio holds whatever the panels would like: each one scrolls inside.
    for (QWidget* panel : {static_cast<QWidget*>(catalogue), static_cast<QWidget*>(cart)})
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    _layout->addWidget(catalogue);
    _layout->addWidget(_divider);
    _layout->addWidget(cart);
    arrange(width());
}

void SellingBody::resizeEvent(QResizeEvent* event) {
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

void SellingBody::arrange(int width) {
    const SellingLayout layout = SellingLayout::forWidth(width);
    _sideBySide = layout.sideBySide;
    // Left to right is mirrored by the widget's own direction in Arabic.
    _layout->setDirection(layout.sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _divider->setVisible(layout.sideBySide);
    _layout->setStretch(0, layout.catalogueStretch);
    _layout->setStretch(1, 0);
    _layout->setStretch(2, layout.cartStretch);
    _cart->setMinimumHeight(layout.sideBySide ? 0 : _cart->neededHeight());
}

SellingView::SellingView(PosHomeState& state, QWidget* parent) : QWidget(parent), _state(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = new HeaderBar(state, this);
    _storageWarning = new StorageWarning(state, this);
    _catalogue = new CataloguePanel(state);
    _cart = new CartPanel(state);
    _body = new SellingBody(_catalogue, _cart, this);
    layout->addWidget(_header);
    layout->addWidget(_storageWarning);
    layout->addWidget(_body, 1);
}

void SellingView::refresh(PosHomeState::Changes changes) {
    using Change = PosHomeState::Change;
    const bool language = changes.testFlag(Change::Language);
    if (language)
        setLayoutDirection(_state._rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    if (language || changes.testAnyFlags(Change::Header | Change::View)) {
        _header->refresh();
        _storageWarning->setVisible(_state.persistentStorage() == false);
        _storageWarning->refresh();
    }
    _catalogue->refresh(language, changes.testAnyFlags(Change::Catalogue | Change::Search));
    _cart->refresh(language, changes.testFlag(Change::Cart));
}

} // namespace kavenori
