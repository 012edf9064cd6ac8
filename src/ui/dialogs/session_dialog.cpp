/*
 * Asks for one cash amount: amountSheet builds a ModalSheet around a digits field, and
 * askCashAmountOver awaits it and reads the field. The same code serves every amount, since the
 * title, label, initial text and button texts come from the request. The text is returned
 * unparsed, so turning it into a number is left to the caller.
 */
#include "session_dialog.h"

#include "sheet_parts.h"

#include "ui/modal_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenori {

namespace {

// Both pointers are borrowed; the field may be read after the wait only if it still exists.
struct AmountSheet {
    ModalSheet* sheet;
    QLineEdit* field;
};

AmountSheet amountSheet(QWidget* screen, QWidget* content, const CashAmountRequest& request) {
    auto* sheet = new ModalSheet(screen, content, true, 360);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(sheet::title(request.title, sheet->card()));
    QLineEdit* field = sheet::digitsField(sheet->card(), sheet::amountDigits);
    field->setObjectName(QStringLiteral("cashAmount"));
    layout->addWidget(sheet::fieldLabel(request.fieldLabel, field));
    field->setText(request.initialText);
    field->selectAll(); // typing replaces the "0" of the opening float
    layout->addWidget(field);
    QHBoxLayout* actions = sheet::actionsRow(layout);
    actions->addWidget(sheet::cancelButton(sheet, request.cancel));
    QPushButton* confirm = sheet::confirmButton(sheet, request.confirm);
    confirm->setObjectName(QStringLiteral("confirmAmount"));
    // The shared confirm button has no click action of its own, so accepting is connected here.
    QObject::connect(confirm, &QPushButton::clicked, sheet, &ModalSheet::accept);
    actions->addWidget(confirm);
    sheet->setInitialFocus(field);
    return {sheet, field};
}

} // namespace

QCoro::Task<std::optional<QString>> askCashAmountOver(QWidget* screen, QWidget* content,
                                                      CashAmountRequest request) {
    const AmountSheet built = amountSheet(screen, content, request);
    // The field may be destroyed with the sheet during the wait, and this pointer then reads as
    // null.
    const QPointer<QLineEdit> field(built.field);
    const bool accepted = co_await built.sheet->open();
    if (!accepted || !field)
        co_return std::nullopt;
    // An empty field can be confirmed too, so an empty string is a possible answer, distinct from
    // none.
    co_return field->text();
}

} // namespace kavenori
