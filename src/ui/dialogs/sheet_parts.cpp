/*
 * Supplies the building blocks that the dialog sheets put together: titles, labelled fields,
 * drop-downs and the row of buttons. Some helpers add what they make to the layout, while others
 * only return it and leave the placing to the caller. Cancelling is wired here, but the action of
 * the confirm button is connected by each dialog.
 */
#include "sheet_parts.h"

#include "ui/digits_validator.h"
#include "ui/elided_combo_box.h"
#include "ui/modal_sheet.h"
#include "ui/widgets_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenori::sheet {

QLabel* title(const QString& text, QWidget* parent) {
    QLabel* label = ui::label(text, 18, QFont::ExtraBold, QString(), parent);
    label->setWordWrap(true);
    return label;
}

// The label takes the field's parent as its own, so the field must have been given its parent
// before this call.
QLabel* fieldLabel(const QString& text, QWidget* field) {
    QLabel* label =
        ui::label(text, 13, QFont::DemiBold, QStringLiteral("fieldLabel"), field->parentWidget());
    label->setBuddy(field);
    field->setAccessibleName(text);
    return label;
}

QLineEdit* labelledField(QVBoxLayout* layout, QWidget* parent, const QString& label) {
    auto* field = new QLineEdit(parent);
    layout->addWidget(fieldLabel(label, field));
    layout->addWidget(field);
    return field;
}

// The field isn't added to a layout, so the caller places it and its label. The validator belongs
// to the field and is deleted with it.
QLineEdit* digitsField(QWidget* parent, int maximumLength) {
    auto* field = new QLineEdit(parent);
    field->setValidator(new DigitsValidator(maximumLength, field));
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    return field;
}

QComboBox* dropDown(QVBoxLayout* layout, QWidget* parent, const QString& label) {
    auto* field = new ElidedComboBox(parent);
    layout->addWidget(fieldLabel(label, field));
    layout->addWidget(field);
    return field;
}

QHBoxLayout* actionsRow(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    // The stretch comes before the buttons and pushes them to the end side, which is the left in a
    // right-to-left layout.
    row->addStretch();
    layout->addSpacing(4);
    layout->addLayout(row);
    return row;
}

QPushButton* cancelButton(ModalSheet* sheet, const QString& text) {
    QPushButton* cancel = ui::button(QStringLiteral("text"), sheet->card());
    cancel->setText(text);
    QObject::connect(cancel, &QPushButton::clicked, sheet, &ModalSheet::dismiss);
    return cancel;
}

// The button is registered with the sheet but not placed or connected: the caller adds it to a row
// and connects its click.
QPushButton* confirmButton(ModalSheet* sheet, const QString& text) {
    QPushButton* confirm = ui::button(QStringLiteral("primary"), sheet->card());
    confirm->setText(text);
    confirm->setAutoDefault(false);
    sheet->setConfirmButton(confirm);
    return confirm;
}

} // namespace kavenori::sheet
