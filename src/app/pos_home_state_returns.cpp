// Returns: one line of a sale the back office confirmed, taken back and refunded
// in cash or by card.

#include "pos_home_state.h"

#include "dialog_requests.h"
#include "queued_operations.h"
#include "selling_rules.h"

#include "core/json_read.h"

#include <QPointer>

namespace kavenori {

namespace {

// The line a return answer names, or none when it names no line of the sales.
std::optional<ConfirmedLine> chosenLine(const QJsonArray& sales, const ReturnAnswer& answer) {
    if (answer.sale < 0 || answer.sale >= sales.size())
        return std::nullopt;
    const QJsonObject sale = sales.at(answer.sale).toObject();
    const QJsonArray lines = saleLines(sale);
    if (answer.line < 0 || answer.line >= lines.size())
        return std::nullopt;
    return ConfirmedLine{sale, lines.at(answer.line).toObject()};
}

QString refundMethodOf(const ReturnAnswer& answer) {
    return refundMethods.value(answer.refundMethod, refundMethods.first());
}

} // namespace

QCoro::Task<> PosHomeState::_showReturns() {
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<PosRepository> repo = _repository();
    const QJsonArray sales = co_await repo->recentSales();
    if (!self)
        co_return;
    if (sales.isEmpty()) {
        _message(t(texts::noSyncedSalesToReturn));
        co_return;
    }
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<ReturnAnswer> answer =
        co_await dialogs->askReturn(returnRequest(_language, sales));
    if (!self || !answer)
        co_return;
    const std::optional<ConfirmedLine> line = chosenLine(sales, *answer);
    if (!line)
        co_return;
    co_await _record(queueReturn(repo, _branch, _register, *line, amountOf(answer->quantity, 1),
                                 refundMethodOf(*answer)),
                     texts::returnSavedOnThisRegister);
}

} // namespace kavenori
