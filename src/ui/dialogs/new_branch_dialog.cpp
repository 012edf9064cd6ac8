/*
 * Asks for a branch's name, code and address on a modal sheet. branchSheet() builds it and returns
 * pointers to its parts; the coroutine guards the field pointers, waits for the answer and reads
 * the fields only after an accepted one. The input is passed on untouched, so an empty field comes
 * back as an empty string.
 */
#include "new_branch_dialog.h"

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

struct BranchSheet {
    ModalSheet* sheet;
    QLineEdit* name;
    QLineEdit* code;
    QLineEdit* address;
};

BranchSheet branchSheet(QWidget* screen, QWidget* content, const NewBranchTexts& texts) {
    auto* sheet = new ModalSheet(screen, content, true, 400);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(sheet::title(texts.title, sheet->card()));
    // Braced initialisers run from left to right, so the fields are made in this order; the
    // arguments of a function call would not promise that.
    BranchSheet built{sheet, sheet::labelledField(layout, sheet->card(), texts.name),
                      sheet::labelledField(layout, sheet->card(), texts.code),
                      sheet::labelledField(layout, sheet->card(), texts.address)};
    built.name->setObjectName(QStringLiteral("branchName"));
    built.code->setObjectName(QStringLiteral("branchCode"));
    // A hint for on-screen keyboards only: lower case from a physical keyboard stays as typed.
    built.code->setInputMethodHints(Qt::ImhUppercaseOnly);
    built.address->setObjectName(QStringLiteral("branchAddress"));
    QHBoxLayout* actions = sheet::actionsRow(layout);
    actions->addWidget(sheet::cancelButton(sheet, texts.cancel));
    QPushButton* create = sheet::confirmButton(sheet, texts.create);
    QObject::connect(create, &QPushButton::clicked, sheet, &ModalSheet::accept);
    actions->addWidget(create);
    sheet->setInitialFocus(built.name);
    return built;
}

NewBranchFields fieldsOf(const QLineEdit& name, const QLineEdit& code, const QLineEdit& address) {
    return {name.text(), code.text(), address.text()};
}

} // namespace

QCoro::Task<std::optional<NewBranchFields>> askNewBranchOver(QWidget* screen, QWidget* content,
                                                             NewBranchTexts texts) {
    const BranchSheet built = branchSheet(screen, content, texts);
    // The fields could be destroyed during the wait; these pointers then become null instead of
    // dangling, and the answer is none.
    const QPointer<QLineEdit> name(built.name), code(built.code), address(built.address);
    const bool accepted = co_await built.sheet->open();
    if (!accepted || !name || !code || !address)
        co_return std::nullopt;
    co_return fieldsOf(*name, *code, *address);
}

} // namespace kavenori
