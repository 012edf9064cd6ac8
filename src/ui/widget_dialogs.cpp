/*
 * Asks the user for digits or for a new branch in a modal sheet, and hands the answer back from a
 * coroutine. Each ask function has a helper build the sheet and wire its buttons, awaits open(),
 * then reads the fields. The buttons only accept or dismiss the sheet; the texts are read after
 * the coroutine resumes. The result is nullopt when there is no screen, when the sheet is not
 * accepted, or when a field is gone by then.
 */
#include "widget_dialogs.h"

#include "digits_validator.h"
#include "modal_sheet.h"
#include "widgets_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenori {

namespace {

// The sheets are built and wired here, outside the coroutines: GCC 12
// miscompiles capturing lambdas inside coroutine bodies.

struct DigitsSheet {
    ModalSheet* sheet;
    QLineEdit* field;
};

QLineEdit* digitsField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("digitsField"));
    // setValidator() does not take ownership, so the field is made the validator's parent and
    // deletes it.
    field->setValidator(new DigitsValidator(6, field));
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;")); // "•"
    return field;
}

// The stretch comes first and pushes the buttons added later to the end of the row, in the order
// they are added.
QHBoxLayout* actionsRow(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    row->addStretch();
    layout->addSpacing(4);
    layout->addLayout(row);
    return row;
}

// Empty texts switch parts off. Without a cancel text there is no cancel button and the sheet's
// third argument is false; without a field label the title names the field for screen readers.
DigitsSheet digitsSheet(QWidget* screen, QWidget* content, const PinDialogTexts& texts) {
    auto* sheet = new ModalSheet(screen, content, !texts.cancel.isEmpty(), 340);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(ui::label(texts.title, 18, QFont::ExtraBold));
    if (!texts.fieldLabel.isEmpty())
        layout->addWidget(
            ui::label(texts.fieldLabel, 13, QFont::DemiBold, QStringLiteral("#4A5568")));
    QLineEdit* field = digitsField(sheet->card());
    field->setAccessibleName(texts.fieldLabel.isEmpty() ? texts.title : texts.fieldLabel);
    layout->addWidget(field);
    QHBoxLayout* actions = actionsRow(layout);
    if (!texts.cancel.isEmpty()) {
        QPushButton* cancel = ui::button(QStringLiteral("text"), sheet->card());
        cancel->setText(texts.cancel);
        QObject::connect(cancel, &QPushButton::clicked, sheet, &ModalSheet::dismiss);
        actions->addWidget(cancel);
    }
    QPushButton* confirm = ui::button(QStringLiteral("primary"), sheet->card());
    confirm->setText(texts.confirm);
    confirm->setAutoDefault(false);
    // Copied out because the lambda outlives this call, while texts is only a reference. With a
    // minimum of 4, a click at three digits leaves the sheet open and a click at four accepts it.
    const int minimum = texts.minimumDigits;
    QObject::connect(confirm, &QPushButton::clicked, sheet, [sheet, field, minimum] {
        if (field->text().size() >= minimum)
            sheet->accept(); // with fewer digits the button does nothing
    });
    actions->addWidget(confirm);
    sheet->setInitialFocus(field);
    return {sheet, field};
}

struct BranchSheet {
    ModalSheet* sheet;
    QLineEdit* name;
    QLineEdit* code;
    QLineEdit* address;
};

// Adds the label and then its field to the layout, so the order of the calls is the order on the
// sheet.
QLineEdit* labelledField(QVBoxLayout* layout, QWidget* parent, const QString& label) {
    layout->addWidget(ui::label(label, 13, QFont::DemiBold, QStringLiteral("#4A5568")));
    auto* field = new QLineEdit(parent);
    field->setAccessibleName(label);
    layout->addWidget(field);
    return field;
}

BranchSheet branchSheet(QWidget* screen, QWidget* content, const NewBranchTexts& texts) {
    auto* sheet = new ModalSheet(screen, content, true, 400);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(ui::label(texts.title, 18, QFont::ExtraBold));
    // A braced list is evaluated from left to right, so the fields appear as name, code, address.
    // The same calls as ordinary function arguments could run in any order.
    BranchSheet built{sheet, labelledField(layout, sheet->card(), texts.name),
                      labelledField(layout, sheet->card(), texts.code),
                      labelledField(layout, sheet->card(), texts.address)};
    built.name->setObjectName(QStringLiteral("branchName"));
    built.code->setObjectName(QStringLiteral("branchCode"));
    built.code->setInputMethodHints(Qt::ImhUppercaseOnly);
    built.address->setObjectName(QStringLiteral("branchAddress"));
    QHBoxLayout* actions = actionsRow(layout);
    QPushButton* cancel = ui::button(QStringLiteral("text"), sheet->card());
    cancel->setText(texts.cancel);
    QObject::connect(cancel, &QPushButton::clicked, sheet, &ModalSheet::dismiss);
    QPushButton* create = ui::button(QStringLiteral("primary"), sheet->card());
    create->setText(texts.create);
    create->setAutoDefault(false);
    // Accepts whatever the fields hold; a field left blank comes back as an empty string.
    QObject::connect(create, &QPushButton::clicked, sheet, &ModalSheet::accept);
    actions->addWidget(cancel);
    actions->addWidget(create);
    sheet->setInitialFocus(built.name);
    return built;
}

// The values are matched by position, so this order must follow the members of NewBranchFields.
NewBranchFields fieldsOf(const QLineEdit& name, const QLineEdit& code, const QLineEdit& address) {
    return {name.text(), code.text(), address.text()};
}

} // namespace

WidgetDialogs::WidgetDialogs(QWidget* screen, QWidget* content)
    : _screen(screen), _content(content) {}

// The texts are taken by value so that they live in the coroutine's frame; a reference could
// dangle once the coroutine is suspended.
QCoro::Task<std::optional<QString>> WidgetDialogs::askDigits(PinDialogTexts texts) {
    if (!_screen)
        co_return std::nullopt;
    const DigitsSheet built = digitsSheet(_screen, _content, texts);
    // The sheet can be destroyed while the coroutine waits. The QPointer then turns null, where
    // the raw pointer in built would dangle.
    const QPointer<QLineEdit> field(built.field);
    const bool accepted = co_await built.sheet->open();
    if (!accepted || !field)
        co_return std::nullopt;
    // An accepted empty field, possible with a minimum of 0, gives an empty string and not
    // nullopt.
    co_return field->text();
}

QCoro::Task<std::optional<NewBranchFields>> WidgetDialogs::askNewBranch(NewBranchTexts texts) {
    if (!_screen)
        co_return std::nullopt;
    const BranchSheet built = branchSheet(_screen, _content, texts);
    const QPointer<QLineEdit> name(built.name), code(built.code), address(built.address);
    const bool accepted = co_await built.sheet->open();
    // All three are checked, since fieldsOf() dereferences each of them.
    if (!accepted || !name || !code || !address)
        co_return std::nullopt;
    co_return fieldsOf(*name, *code, *address);
}

} // namespace kavenori
