/*
 * Answers the screen's dialogs from a queue that the test fills beforehand. Each ask call records
 * its texts, then takes the entry at the head if its kind fits; otherwise it notes the dialog's
 * title and throws into the flow that asked. A held digits dialog instead suspends its caller
 * until release() emits the signal.
 */
#include "scripted_dialogs.h"

#include <QCoroSignal>

#include <stdexcept>

namespace kavenori::testing {

void ScriptedDialogs::expectDigits(std::optional<QString> answer) {
    _script.enqueue(answer);
}

void ScriptedDialogs::expectHeldDigits() {
    _script.enqueue(Held{});
}

void ScriptedDialogs::release(std::optional<QString> answer) {
    // Stored before the signal goes out, because the waiting askDigits() reads it as soon as the
    // signal resumes it.
    _releasedAnswer = std::move(answer);
    emit released();
}

void ScriptedDialogs::expectNewBranch(std::optional<NewBranchFields> answer) {
    _script.enqueue(answer);
}

QCoro::Task<std::optional<QString>> ScriptedDialogs::askDigits(PinDialogTexts texts) {
    _digitsDialogs.append(texts);
    if (!_script.isEmpty() && std::holds_alternative<Held>(_script.head())) {
        _script.dequeue();
        _holding = true;
        co_await qCoro(this, &ScriptedDialogs::released);
        _holding = false;
        co_return _releasedAnswer;
    }
    if (_script.isEmpty() || !std::holds_alternative<std::optional<QString>>(_script.head())) {
        _unexpected.append(QStringLiteral("digits dialog \"%1\"").arg(texts.title));
        throw std::runtime_error("unexpected dialog");
    }
    co_return std::get<std::optional<QString>>(_script.dequeue());
}

QCoro::Task<std::optional<NewBranchFields>> ScriptedDialogs::askNewBranch(NewBranchTexts texts) {
    _branchDialogs.append(texts);
    // An entry of another kind stays at the head, since only a fitting one is dequeued.
    if (_script.isEmpty() ||
        !std::holds_alternative<std::optional<NewBranchFields>>(_script.head())) {
        _unexpected.append(QStringLiteral("new-branch dialog \"%1\"").arg(texts.title));
        throw std::runtime_error("unexpected dialog");
    }
    co_return std::get<std::optional<NewBranchFields>>(_script.dequeue());
}

} // namespace kavenori::testing
