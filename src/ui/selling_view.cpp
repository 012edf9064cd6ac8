/*
 * Lays out the selling screen and keeps it in step with the PosHomeState that its panels share.
 * SellingView stacks the header, the storage warning and a SellingBody, which places the catalogue
 * and the cart beside or above each other by its width. The four parts are built in a fixed order
 * by buildNextPart(), either all at once in the constructor or one per call for a view from
 * toBuildInParts(). After that, refresh() turns the changed fields into calls on only the parts
 * they concern.
 */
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
    : QWidget(parent), _catalogue(catalogue), _cart(cart) {
    _layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _divider = new QFrame(this);
    _divider->setObjectName(QStringLiteral("bodyDivider"));
    _divider->setFixedWidth(1);
    _divider->setProperty("divider", true);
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

// Runs once from the constructor and again on each resize, so every setting that differs between
// the two layouts is set both ways here.
void SellingBody::arrange(int width) {
    const SellingLayout layout = SellingLayout::forWidth(width);
    _sideBySide = layout.sideBySide;
    // Left to right is mirrored by the widget's own direction in Arabic.
    _layout->setDirection(layout.sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _divider->setVisible(layout.sideBySide);
    // The indexes follow the order of the addWidget() calls in the constructor: 0 catalogue, 1
    // divider, 2 cart.
    _layout->setStretch(0, layout.catalogueStretch);
    _layout->setStretch(1, 0);
    _layout->setStretch(2, layout.cartStretch);
    _catalogue->setCompact(!layout.sideBySide);
    _cart->setCompact(!layout.sideBySide);
    // The panels ignore their size hints, so only a minimum height can hold the stacked cart open
    // against the stretch. It goes back to 0 side by side, where the cart has the full height.
    _cart->setMinimumHeight(layout.sideBySide ? 0 : _cart->neededHeight());
}

SellingView::SellingView(PosHomeState& state, QWidget* parent)
    : SellingView(state, parent, Parts::Now) {}

SellingView::SellingView(PosHomeState& state, QWidget* parent, Parts parts)
    : QWidget(parent), _state(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (parts == Parts::Now)
        buildRemainingParts();
}

SellingView* SellingView::toBuildInParts(PosHomeState& state) {
    return new SellingView(state, nullptr, Parts::Later);
}

// The body takes both panels, so cases 1 and 2 must come before case 3.
bool SellingView::buildNextPart() {
    // The panels are this view's children until the body takes them in.
    switch (_partsBuilt) {
    case 0:
        _header = new HeaderBar(_state, this);
        _storageWarning = new StorageWarning(_state, this);
        layout()->addWidget(_header);
        layout()->addWidget(_storageWarning);
        break;
    case 1:
        _catalogue = new CataloguePanel(_state, this);
        break;
    case 2:
        _cart = new CartPanel(_state, this);
        break;
    case 3:
        _body = new SellingBody(_catalogue, _cart, this);
        static_cast<QVBoxLayout*>(layout())->addWidget(_body, 1);
        break;
    default:
        return true;
    }
    // The first three calls return false and the fourth returns true. Later calls reach the
    // default case, which returns true without counting on, so calling again on a whole view
    // changes nothing.
    return ++_partsBuilt == partCount;
}

void SellingView::buildRemainingParts() {
    while (!buildNextPart()) {
    }
}

void SellingView::refresh(PosHomeState::Changes changes) {
    using Change = PosHomeState::Change;
    const bool language = changes.testFlag(Change::Language);
    if (language)
        setLayoutDirection(_state._rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    // A new language changes the header's texts too, so it counts as a header change.
    if (language || changes.testAnyFlags(Change::Header | Change::View)) {
        _header->refresh();
        _storageWarning->setVisible(_state.persistentStorage() == false);
        _storageWarning->refresh();
    }
    _catalogue->refresh(language, changes.testAnyFlags(Change::Catalogue | Change::Search));
    _cart->refresh(language, changes.testFlag(Change::Cart));
}

} // namespace kavenori
