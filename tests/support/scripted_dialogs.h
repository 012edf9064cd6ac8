#pragma once

// The screen's dialogs answered from a script, for tests: each dialog the screen
// opens takes the next scripted answer; a dialog nobody scripted is recorded as
// unexpected and fails the flow that opened it.

#include "app/pos_dialogs.h"

#include <QObject>
#include <QQueue>
#include <QStringList>

#include <variant>

namespace kavenori::testing {

class ScriptedDialogs : public QObject, public PosDialogs {
    Q_OBJECT
public:
    // The next digits dialog answers these digits (none: dismissed).
    void expectDigits(std::optional<QString> answer);
    // The next digits dialog stays open until release().
    void expectHeldDigits();
    void release(std::optional<QString> answer);
    void expectNewBranch(std::optional<NewBranchFields> answer);

    QCoro::Task<std::optional<QString>> askDigits(PinDialogTexts texts) override;
    QCoro::Task<std::optional<NewBranchFields>> askNewBranch(NewBranchTexts texts) override;

    const QList<PinDialogTexts>& digitsDialogs() const { return _digitsDialogs; }
    const QList<NewBranchTexts>& branchDialogs() const { return _branchDialogs; }
    // True while a held dialog waits.
    bool holding() const { return _holding; }
    // Dialogs opened that no answer was scripted for.
    const QStringList& unexpected() const { return _unexpected; }
    qsizetype unused() const { return _script.size(); }

signals:
    void released();

private:
    struct Held {};
    using Answer = std::variant<std::optional<QString>, std::optional<NewBranchFields>, Held>;

    QQueue<Answer> _script;
    QList<PinDialogTexts> _digitsDialogs;
    QList<NewBranchTexts> _branchDialogs;
    QStringList _unexpected;
    bool _holding = false;
    std::optional<QString> _releasedAnswer;
};

} // namespace kavenori::testing
