#pragma once

// The screen's dialogs answered from a script, for tests: each dialog the screen
// opens takes the next scripted answer, which must be for a dialog of the same
// kind; a dialog nobody scripted is recorded as unexpected and fails the flow
// that opened it.

#include "app/pos_dialogs.h"

#include <QCoroSignal>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QStringList>

#include <any>
#include <stdexcept>
#include <typeindex>

namespace kavenori::testing {

// What each kind of dialog answers.
template <typename Request> struct AnswerOf;
template <> struct AnswerOf<PinDialogTexts> { using type = QString; };
template <> struct AnswerOf<NewBranchTexts> { using type = NewBranchFields; };
template <> struct AnswerOf<VariantChoice> { using type = int; };
template <> struct AnswerOf<PaymentRequest> { using type = PaymentAmounts; };
template <> struct AnswerOf<ReturnRequest> { using type = ReturnAnswer; };
template <> struct AnswerOf<StockAdjustmentRequest> { using type = StockAdjustmentAnswer; };
template <> struct AnswerOf<CashAmountRequest> { using type = QString; };
template <> struct AnswerOf<ReceiptWidthChoice> { using type = int; };
template <> struct AnswerOf<OutboxListing> { using type = int; };
template <> struct AnswerOf<ConfirmationRequest> { using type = bool; };

template <typename Request> using Answer = std::optional<typename AnswerOf<Request>::type>;

class ScriptedDialogs : public QObject, public PosDialogs {
    Q_OBJECT
public:
    // The next dialog is of this kind and answers this (none: dismissed).
    template <typename Request> void expect(Answer<Request> answer) {
        _script.enqueue({typeid(Request), std::move(answer), false});
    }
    // The next dialog is of this kind and stays open until release().
    template <typename Request> void expectHeld() { _script.enqueue({typeid(Request), {}, true}); }
    // Closes the held dialog with this answer.
    template <typename Request> void release(Answer<Request> answer) {
        _released = std::move(answer);
        emit released();
    }

    // The dialogs of this kind opened so far, in order.
    template <typename Request> QList<Request> opened() const {
        QList<Request> requests;
        for (const std::any& request : _opened) {
            if (const auto* typed = std::any_cast<Request>(&request))
                requests.append(*typed);
        }
        return requests;
    }
    // True while a held dialog waits.
    bool holding() const { return _holding; }
    // Dialogs opened that no answer was scripted for.
    const QStringList& unexpected() const { return _unexpected; }
    qsizetype unused() const { return _script.size(); }

    QCoro::Task<std::optional<QString>> askDigits(PinDialogTexts texts) override {
        return answer(std::move(texts));
    }
    QCoro::Task<std::optional<NewBranchFields>> askNewBranch(NewBranchTexts texts) override {
        return answer(std::move(texts));
    }
    QCoro::Task<std::optional<int>> chooseVariant(VariantChoice choice) override {
        return answer(std::move(choice));
    }
    QCoro::Task<std::optional<PaymentAmounts>> askPayment(PaymentRequest request) override {
        return answer(std::move(request));
    }
    QCoro::Task<std::optional<ReturnAnswer>> askReturn(ReturnRequest request) override {
        return answer(std::move(request));
    }
    QCoro::Task<std::optional<StockAdjustmentAnswer>>
    askStockAdjustment(StockAdjustmentRequest request) override {
        return answer(std::move(request));
    }
    QCoro::Task<std::optional<QString>> askCashAmount(CashAmountRequest request) override {
        return answer(std::move(request));
    }
    QCoro::Task<std::optional<int>> chooseReceiptWidth(ReceiptWidthChoice choice) override {
        return answer(std::move(choice));
    }
    QCoro::Task<std::optional<int>> chooseFromOutbox(OutboxListing listing) override {
        return answer(std::move(listing));
    }
    QCoro::Task<bool> askConfirmation(ConfirmationRequest request) override {
        co_return (co_await answer(std::move(request))).value_or(false);
    }

signals:
    void released();

private:
    struct Expected {
        std::type_index kind;
        std::any answer;
        bool held;
    };

    template <typename Request> QCoro::Task<Answer<Request>> answer(Request request) {
        _opened.append(request);
        if (_script.isEmpty() || _script.head().kind != std::type_index(typeid(Request))) {
            _unexpected.append(
                QStringLiteral("%1 \"%2\"")
                    .arg(QString::fromLatin1(typeid(Request).name()), request.title));
            throw std::runtime_error("unexpected dialog");
        }
        const Expected expected = _script.dequeue();
        if (!expected.held)
            co_return std::any_cast<Answer<Request>>(expected.answer);
        _holding = true;
        co_await qCoro(this, &ScriptedDialogs::released);
        _holding = false;
        co_return std::any_cast<Answer<Request>>(_released);
    }

    QQueue<Expected> _script;
    QList<std::any> _opened;
    QStringList _unexpected;
    bool _holding = false;
    std::any _released;
};

} // namespace kavenori::testing
