#pragma once

// What each of the screen's dialogs shows, in a language: built from the texts
// table and the records the dialog offers, nothing else.

#include "pos_dialogs.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kavenori {

PaymentRequest paymentRequest(const QString& language, qint64 total);
// One entry per sale ("number · total") and, for each, one per line ("product xN").
ReturnRequest returnRequest(const QString& language, const QJsonArray& sales);
StockAdjustmentRequest stockAdjustmentRequest(const QString& language,
                                              std::shared_ptr<const StockChoices> choices);
CashAmountRequest openingRequest(const QString& language);
CashAmountRequest closingRequest(const QString& language);
NewBranchTexts newBranchTexts(const QString& language);
PinDialogTexts unlockTexts(const QString& language);
PinDialogTexts pinSetupTexts(const QString& language);
ReceiptWidthChoice receiptWidthChoice(const QString& language);
ConfirmationRequest setAsideConfirmation(const QString& language);
// The product's title, then one entry per variant: "label · price · stock".
VariantChoice variantChoice(const QString& language, const QJsonObject& product,
                            const QJsonArray& variants);

} // namespace kavenori
