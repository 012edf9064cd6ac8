#pragma once

// The dialogs the screen opens, as an interface: real modal widgets in the
// register, a scripted twin in tests. Texts arrive already in the current language.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kavenori {

// A dialog with one hidden field of digits.
struct PinDialogTexts {
    QString title;
    QString fieldLabel; // may be empty
    QString cancel;     // empty: the dialog has no cancel action and cannot be dismissed
    QString confirm;
    int minimumDigits = 0; // confirming with fewer digits does nothing
};

struct NewBranchTexts {
    QString title;
    QString name;
    QString code;
    QString address;
    QString cancel;
    QString create;
};

// The three fields as typed (not trimmed).
struct NewBranchFields {
    QString name;
    QString code;
    QString address;
};

class PosDialogs {
public:
    virtual ~PosDialogs() = default;

    // The digits typed, or none when the dialog was dismissed. A dialog without a
    // cancel action only ends with digits.
    virtual QCoro::Task<std::optional<QString>> askDigits(PinDialogTexts texts) = 0;
    // The fields, or none when cancelled.
    virtual QCoro::Task<std::optional<NewBranchFields>> askNewBranch(NewBranchTexts texts) = 0;
};

} // namespace kavenori
