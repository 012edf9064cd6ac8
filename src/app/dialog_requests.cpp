/*
 * Fills the structures the dialogs show, one function per dialog. Each looks its texts up through
 * textFor in the language given and keeps nothing between calls, so a change of language needs a
 * new request. The values are given by position and must follow the order of the fields: two
 * swapped texts would still compile. returnRequest and variantChoice also turn JSON records into
 * lines of text.
 */
#include "dialog_requests.h"

#include "queued_operations.h"
#include "receipt_content.h"
#include "screen_texts.h"
#include "selling_rules.h"
#include "texts.h"

#include "core/json_read.h"

namespace kavenori {

// The total stays a number, with the language beside it, unlike the totals in returnRequest, which
// are formatted at once.
PaymentRequest paymentRequest(const QString& language, qint64 total) {
    return {language,
            total,
            textFor(language, texts::payment),
            textFor(language, texts::cash),
            textFor(language, texts::externalBankCard),
            textFor(language, texts::remaining),
            textFor(language, texts::amountReceived),
            textFor(language, texts::changeDue),
            textFor(language, texts::cancel),
            textFor(language, texts::confirmSale)};
}

ReturnRequest returnRequest(const QString& language, const QJsonArray& sales) {
    // The two empty lists are the sales and their lines, filled below; the last list gives the
    // refund methods, cash first.
    ReturnRequest request{textFor(language, texts::productReturn),
                          textFor(language, texts::sale),
                          textFor(language, texts::item),
                          textFor(language, texts::quantityToReturn),
                          textFor(language, texts::refundMethod),
                          textFor(language, texts::cancel),
                          textFor(language, texts::saveReturn),
                          {},
                          {},
                          {textFor(language, texts::cash), textFor(language, texts::externalCard)}};
    for (const QJsonValue& value : sales) {
        const QJsonObject sale = value.toObject();
        const QJsonValue number = sale.value(QStringLiteral("saleNumber"));
        // A sale without a number is named by its uuid, so that it can still be told apart.
        request.sales.append(
            (json::present(number) ? json::idText(number) : json::uuidText(sale)) +
            QStringLiteral(" · ") +
            formatMoney(language, json::integer(sale.value(QStringLiteral("totalAmount")))));
        QStringList lines;
        for (const QJsonValue& line : saleLines(sale)) {
            const QJsonObject record = line.toObject();
            // Product "p1" with quantity 2 reads "p1 x2".
            lines.append(json::idText(record.value(QStringLiteral("productUuid"))) +
                         QStringLiteral(" x") +
                         json::idText(record.value(QStringLiteral("quantity"))));
        }
        // Appended even when the sale has no lines: sales and lines go by the same index, so
        // skipping one would put the next sale's lines under it.
        request.lines.append(lines);
    }
    return request;
}

// The choices are shared and const, so only the pointer moves here, not what it points to.
StockAdjustmentRequest stockAdjustmentRequest(const QString& language,
                                              std::shared_ptr<const StockChoices> choices) {
    return {textFor(language, texts::stockAdjustment),
            textFor(language, texts::product),
            textFor(language, texts::add),
            textFor(language, texts::remove),
            textFor(language, texts::quantity),
            textFor(language, texts::cancel),
            textFor(language, texts::save),
            std::move(choices)};
}

// The third value is "0" here, where closingRequest gives an empty string.
CashAmountRequest openingRequest(const QString& language) {
    return {textFor(language, texts::openCashSessionTitle),
            textFor(language, texts::openingCashDzd), QStringLiteral("0"),
            textFor(language, texts::cancel), textFor(language, texts::open)};
}

CashAmountRequest closingRequest(const QString& language) {
    return {textFor(language, texts::closeCashSessionTitle),
            textFor(language, texts::cashCountedDzd), QString(), textFor(language, texts::cancel),
            textFor(language, texts::close)};
}

NewBranchTexts newBranchTexts(const QString& language) {
    return {textFor(language, texts::newBranch), textFor(language, texts::name),
            textFor(language, texts::code),      textFor(language, texts::addressOptional),
            textFor(language, texts::cancel),    textFor(language, texts::create)};
}

PinDialogTexts unlockTexts(const QString& language) {
    return {textFor(language, texts::registerPin), QString(), textFor(language, texts::cancel),
            textFor(language, texts::unlock), 0};
}

// The third text, which is the cancel label in unlockTexts, is empty here, and the last value is 4
// rather than 0.
PinDialogTexts pinSetupTexts(const QString& language) {
    return {textFor(language, texts::setYourOfflinePin), textFor(language, texts::fourToSixDigits),
            QString(), textFor(language, texts::save), 4};
}

ReceiptWidthChoice receiptWidthChoice(const QString& language) {
    return {textFor(language, texts::receiptWidth), receiptWidthsMm()};
}

ConfirmationRequest setAsideConfirmation(const QString& language) {
    return {textFor(language, texts::setAsideQuestion),
            textFor(language, texts::setAsideExplanation), textFor(language, texts::cancel),
            textFor(language, texts::setAside)};
}

// Entries follow the order of the variants, with none skipped, so an entry's index is also that of
// its variant.
VariantChoice variantChoice(const QString& language, const QJsonObject& product,
                            const QJsonArray& variants) {
    static const QString separator = QStringLiteral("  ·  ");
    VariantChoice choice{productTitle(language, product), {}};
    for (const QJsonValue& value : variants) {
        const QJsonObject variant = value.toObject();
        // A missing stock reads "0", while one that is present but has no text form leaves its
        // place empty.
        const QJsonValue stock = variant.value(QStringLiteral("stockQuantity"));
        choice.entries.append(variantLabel(variant) + separator +
                              formatMoney(language, unitPrice(product, variant)) + separator +
                              (json::present(stock) ? json::textForm(stock).value_or(QString())
                                                    : QStringLiteral("0")));
    }
    return choice;
}

} // namespace kavenori
