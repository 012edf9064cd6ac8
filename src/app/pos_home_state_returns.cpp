// Returns: one line of a sale the back office confirmed, taken back and refunded
// in cash or by card.

#include "pos_home_state.h"

#include "queued_operations.h"
#include "selling_rules.h"

#include "core/detached.h"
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

ReturnRequest PosHomeState::_returnRequest(const QJsonArray& sales) const {
    ReturnRequest request{
        t(QStringLiteral("Retour produit"), QStringLiteral("إرجاع منتج"),
          QStringLiteral("Product return")),
        t(QStringLiteral("Vente"), QStringLiteral("البيع"), QStringLiteral("Sale")),
        t(QStringLiteral("Article"), QStringLiteral("المنتج"), QStringLiteral("Item")),
        t(QStringLiteral("Quantité à retourner"), QStringLiteral("الكمية المراد إرجاعها"),
          QStringLiteral("Quantity to return")),
        t(QStringLiteral("Mode de remboursement"), QStringLiteral("طريقة الاسترداد"),
          QStringLiteral("Refund method")),
        t(QStringLiteral("Annuler"), QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
        t(QStringLiteral("Enregistrer le retour"), QStringLiteral("حفظ الإرجاع"),
          QStringLiteral("Save return")),
        {},
        {},
        {t(QStringLiteral("Espèces"), QStringLiteral("نقداً"), QStringLiteral("Cash")),
         t(QStringLiteral("Carte externe"), QStringLiteral("بطاقة خارجية"),
           QStringLiteral("External card"))}};
    for (const QJsonValue& value : sales) {
        const QJsonObject sale = value.toObject();
        const QJsonValue number = sale.value(QStringLiteral("saleNumber"));
        request.sales.append((json::present(number) ? json::idText(number) : json::uuidText(sale)) +
                             QStringLiteral(" · ") +
                             _money(json::integer(sale.value(QStringLiteral("totalAmount")))));
        QStringList lines;
        for (const QJsonValue& line : saleLines(sale)) {
            const QJsonObject record = line.toObject();
            lines.append(json::idText(record.value(QStringLiteral("productUuid"))) +
                         QStringLiteral(" x") +
                         json::idText(record.value(QStringLiteral("quantity"))));
        }
        request.lines.append(lines);
    }
    return request;
}

QCoro::Task<> PosHomeState::_showReturns() {
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<PosRepository> repo = _repository();
    const QJsonArray sales = co_await repo->recentSales();
    if (!self)
        co_return;
    if (sales.isEmpty()) {
        _message(t(QStringLiteral("Aucune vente synchronisée à retourner."),
                   QStringLiteral("لا توجد مبيعات متزامنة للإرجاع."),
                   QStringLiteral("No synced sales are available for return.")));
        co_return;
    }
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<ReturnAnswer> answer = co_await dialogs->askReturn(_returnRequest(sales));
    if (!self || !answer)
        co_return;
    const std::optional<ConfirmedLine> line = chosenLine(sales, *answer);
    if (!line)
        co_return;
    std::optional<QString> failure;
    bool queued = false;
    PendingCount::Reading pending;
    try {
        queued = co_await queueReturn(repo, _branch, _register, *line,
                                      amountOf(answer->quantity, 1), refundMethodOf(*answer));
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
    _queued(pending, t(QStringLiteral("Retour enregistré sur la caisse."),
                       QStringLiteral("تم حفظ الإرجاع على الجهاز."),
                       QStringLiteral("Return saved on this register.")));
    detach(_sync(), "the sync pass after a return");
}

} // namespace kavenori
