// The catalogue's ways into the cart: Enter in the search field, a barcode
// scanner, a tap on a tile, and the variant choice.

#include "pos_home_state.h"

#include "dialog_requests.h"
#include "selling_rules.h"

#include "core/detached.h"
#include "core/json_read.h"

#include <QMetaObject>

namespace kavenori {

PosHomeState::ModalFlow::ModalFlow(PosHomeState& state) : _state(&state) {
    ++state._modalFlows;
}

PosHomeState::ModalFlow::~ModalFlow() {
    if (!_state || --_state->_modalFlows > 0)
        return;
    // Scans that waited are added once the flow has ended, never in the middle of it
    // (a scan during checkout belongs to the next sale).
    QMetaObject::invokeMethod(_state, &PosHomeState::scanDeferredCodes, Qt::QueuedConnection);
}

void PosHomeState::scanned(const QString& code) {
    if (!_scansWait() && _deferredScans.isEmpty()) {
        _scan(code);
        return;
    }
    _deferredScans.enqueue(code);
    _message(t(_catalogueLoading ? texts::scanHeldUntilCatalogueLoads
                                 : texts::scanHeldUntilDialogCloses));
}

void PosHomeState::scanDeferredCodes() {
    // A scan may open a variant choice: the codes after it wait for that one too.
    while (!_scansWait() && !_deferredScans.isEmpty())
        _scan(_deferredScans.dequeue());
}

void PosHomeState::_scan(const QString& text) {
    const std::optional<Catalogue::Found> found = _catalogue->findCode(text);
    if (found)
        detach(_addProduct(found->product, found->variant), "adding a scanned product");
    else if (!text.trimmed().isEmpty())
        _message(t(texts::barcodeNotFound));
    _searchController.clear();
    emit changed(Change::Search);
    emit searchFocusRequested();
}

QCoro::Task<> PosHomeState::_addProduct(QJsonObject product,
                                        std::optional<QJsonObject> selectedVariant) {
    if (!soldByVariant(product) || selectedVariant) {
        addOne(product, selectedVariant);
        co_return;
    }
    const QJsonArray variants = json::list(product.value(QStringLiteral("variants")));
    if (variants.isEmpty()) {
        _message(t(texts::noVariantsAvailable));
        co_return;
    }
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<int> chosen =
        co_await dialogs->chooseVariant(variantChoice(_language, product, variants));
    if (!self || !chosen || *chosen < 0 || *chosen >= variants.size())
        co_return;
    addOne(product, variants.at(*chosen).toObject());
}

void PosHomeState::addOne(const QJsonObject& product, const std::optional<QJsonObject>& variant) {
    switch (_cart.add(product, variant)) {
    case StockWarning::Exceeded:
        _message(t(texts::saleOverLocalStock));
        break;
    case StockWarning::Zero:
        _message(t(texts::saleWithoutLocalStock));
        break;
    case StockWarning::None:
        break;
    }
    emit changed(Change::Cart);
}

} // namespace kavenori
