// Stock adjustment: units of a product or of one of its variants added to or
// removed from stock outside a sale.

#include "pos_home_state.h"

#include "dialog_requests.h"
#include "queued_operations.h"
#include "selling_rules.h"

#include <QPointer>

namespace kavenori {

QCoro::Task<> PosHomeState::_showStockAdjustment() {
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    // Made afresh from the catalogue, at once: its version has the entries indexed.
    const auto choices = std::make_shared<const StockChoices>(_catalogue, _language);
    if (choices->isEmpty())
        co_return;
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<StockAdjustmentAnswer> answer =
        co_await dialogs->askStockAdjustment(stockAdjustmentRequest(_language, choices));
    if (!self || !answer || answer->choice < 0 || answer->choice >= choices->size())
        co_return;
    const qint64 quantity = amountOf(answer->quantity, 0);
    if (quantity <= 0)
        co_return;
    const StockChoice chosen = choices->at(answer->choice);
    co_await _record(queueStockAdjustment(_repository(), _branch, _register, chosen.uuid,
                                          chosen.variantUuid,
                                          answer->remove ? -quantity : quantity),
                     texts::adjustmentSavedOnThisRegister);
}

} // namespace kavenori
