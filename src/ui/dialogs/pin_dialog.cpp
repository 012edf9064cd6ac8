/*
 * Asks for a code in a masked field and gives back the typed text, or none when the sheet is not
 * accepted. The given texts shape the sheet: an empty cancel text leaves out that button and an
 * empty label leaves out the line above the field. Enter goes through the confirm button's click,
 * so the minimum length is tested in one place.
 */
#include "pin_dialog.h"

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

// Built outside the coroutine (README, notes for maintainers).
struct PinSheet {
    ModalSheet* sheet;
    QLineEdit* field;
};

PinSheet pinSheet(QWidget* screen, QWidget* content, const PinDialogTexts& texts) {
    // This flag and the cancel button below hang on the same test and have to stay in agreement.
    auto* sheet = new ModalSheet(screen, content, !texts.cancel.isEmpty(), 340);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(sheet::title(texts.title, sheet->card()));
    QLineEdit* field = sheet::digitsField(sheet->card(), 6);
    if (!texts.fieldLabel.isEmpty())
        layout->addWidget(sheet::fieldLabel(texts.fieldLabel, field));
    field->setObjectName(QStringLiteral("digitsField"));
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;")); // "•"
    if (texts.fieldLabel.isEmpty())
        field->setAccessibleName(texts.title); // the title says what to type
    layout->addWidget(field);
    QHBoxLayout* actions = sheet::actionsRow(layout);
    if (!texts.cancel.isEmpty())
        actions->addWidget(sheet::cancelButton(sheet, texts.cancel));
    QPushButton* confirm = sheet::confirmButton(sheet, texts.confirm);
    // Copied out because the lambda lives on after this call and the texts are only a reference.
    // With a minimum of 4, three digits leave the sheet open and four accept it.
    const int minimum = texts.minimumDigits;
    QObject::connect(confirm, &QPushButton::clicked, sheet, [sheet, field, minimum] {
        if (field->text().size() >= minimum)
            sheet->accept(); // with fewer digits the button does nothing
    });
    // Enter confirms once digits are typed: an Enter alone (a stray key, a
    // scanner's end of code) never tries an empty code.
    sheet->setConfirmButton(nullptr);
    QObject::connect(field, &QLineEdit::returnPressed, confirm, [field, confirm] {
        if (!field->text().isEmpty())
            confirm->click();
    });
    actions->addWidget(confirm);
    sheet->setInitialFocus(field);
    return {sheet, field};
}

} // namespace

QCoro::Task<std::optional<QString>> askDigitsOver(QWidget* screen, QWidget* content,
                                                  PinDialogTexts texts) {
    const PinSheet built = pinSheet(screen, content, texts);
    const QPointer<QLineEdit> field(built.field);
    const bool accepted = co_await built.sheet->open();
    if (!accepted || !field)
        co_return std::nullopt;
    // Given as text and not as a number, so a code such as 0042 keeps its leading zeros.
    co_return field->text();
}

} // namespace kavenori
