// Stock adjustment: units of a product or of one of its variants added to or
// removed from stock outside a sale.

#include "pos_home_state.h"

#include "queued_operations.h"
#include "selling_rules.h"

#include "core/detached.h"

#include <QPointer>

namespace kavenori {

StockAdjustmentRequest
PosHomeState::_stockAdjustmentRequest(std::shared_ptr<const StockChoices> choices) const {
    return {t(QStringLiteral("Ajustement de stock"), QStringLiteral("تعديل المخزون"),
              QStringLiteral("Stock adjustment")),
            t(QStringLiteral("Produit"), QStringLiteral("المنتج"), QStringLiteral("Product")),
            t(QStringLiteral("Ajouter"), QStringLiteral("إضافة"), QStringLiteral("Add")),
            t(QStringLiteral("Retirer"), QStringLiteral("إزالة"), QStringLiteral("Remove")),
            t(QStringLiteral("Quantité"), QStringLiteral("الكمية"), QStringLiteral("Quantity")),
            t(QStringLiteral("Annuler"), QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
            t(QStringLiteral("Enregistrer"), QStringLiteral("حفظ"), QStringLiteral("Save")),
            std::move(choices)};
}

QCoro::Task<> PosHomeState::_showStockAdjustment() {
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    // Made afresh from the catalogue, at once: its version has the entries indexed.
    const auto choices = std::make_shared<const StockChoices>(_catalogue, _language);
    if (choices->isEmpty())
        co_return;
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<StockAdjustmentAnswer> answer =
        co_await dialogs->askStockAdjustment(_stockAdjustmentRequest(choices));
    if (!self || !answer || answer->choice < 0 || answer->choice >= choices->size())
        co_return;
    const qint64 quantity = amountOf(answer->quantity, 0);
    if (quantity <= 0)
        co_return;
    const StockChoice chosen = choices->at(answer->choice);
    std::optional<QString> failure;
    bool queued = false;
    PendingCount::Reading pending;
    const std::shared_ptr<PosRepository> repo = _repository();
    try {
        queued =
            co_await queueStockAdjustment(repo, _branch, _register, chosen.uuid, chosen.variantUuid,
                                          answer->remove ? -quantity : quantity);
        if (!self)
            co_return;
        if (queued) // counted from the outbox itself, as after a sale
            pending = co_await _pending.read(repo);
    } catch (const std::exception& error) {
        failure = _readError(error);
    }
    if (!self)
        co_return;
    if (failure) {
        _message(*failure);
        co_return;
    }
    if (!queued)
        co_return;
    _queued(pending, t(QStringLiteral("Ajustement enregistré sur cette caisse."),
                       QStringLiteral("تم حفظ التعديل على الجهاز."),
                       QStringLiteral("Adjustment saved on this register.")));
    detach(_sync(), "the sync pass after a stock adjustment");
}

} // namespace kavenori
