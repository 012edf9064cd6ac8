/*
 * Builds a modal sheet with a title, a wrapped explanation and two buttons, then waits for its
 * answer. A plain function makes the whole sheet, and the coroutine only opens it and passes its
 * result on.
 */
#include "confirmation_dialog.h"

#include "sheet_parts.h"

#include "ui/modal_sheet.h"
#include "ui/widgets_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenori {

namespace {

ModalSheet* confirmationSheet(QWidget* screen, QWidget* content,
                              const ConfirmationRequest& request) {
    auto* sheet = new ModalSheet(screen, content, true, 420);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(sheet::title(request.title, sheet->card()));
    QLabel* text = ui::label(request.text, 14, QFont::Normal, QString(), sheet->card());
    text->setObjectName(QStringLiteral("confirmationText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    QHBoxLayout* actions = sheet::actionsRow(layout);
    QPushButton* cancel = sheet::cancelButton(sheet, request.cancel);
    cancel->setObjectName(QStringLiteral("cancelConfirmation"));
    actions->addWidget(cancel);
    QPushButton* confirm = sheet::confirmButton(sheet, request.confirm);
    confirm->setObjectName(QStringLiteral("confirmConfirmation"));
    QObject::connect(confirm, &QPushButton::clicked, sheet, &ModalSheet::accept);
    actions->addWidget(confirm);
    sheet->setInitialFocus(cancel);
    return sheet;
}

} // namespace

// The request comes by value, so the coroutine holds its own copy and the caller's may go. The two
// widgets are plain pointers and must be alive when the sheet is built.
QCoro::Task<bool> askConfirmationOver(QWidget* screen, QWidget* content,
                                      ConfirmationRequest request) {
    co_return co_await confirmationSheet(screen, content, request)->open();
}

} // namespace kavenori
