/*
 * Builds the return form in a ModalSheet, waits for it to close and turns the state of its widgets
 * into a ReturnAnswer. returnSheet creates and wires the widgets, askReturnOver awaits the sheet,
 * and answerOf reads the fields afterwards. The line list follows the chosen sale and the confirm
 * button follows the line list, so a change travels from one to the next through signals. The
 * answer holds positions in the request's lists, not the texts shown.
 */
#include "return_dialog.h"

#include "sheet_parts.h"

#include "ui/modal_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenori {

namespace {

// Plain pointers that own nothing: they may be read only while the sheet's widgets still exist.
struct ReturnSheet {
    ModalSheet* sheet;
    QComboBox* sale;
    QComboBox* item;
    QLineEdit* quantity;
    QComboBox* refundMethod;
};

ReturnSheet returnSheet(QWidget* screen, QWidget* content, const ReturnRequest& request) {
    auto* sheet = new ModalSheet(screen, content, true, 420 + 48);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(sheet::title(request.title, sheet->card()));

    QComboBox* sale = sheet::dropDown(layout, sheet->card(), request.sale);
    sale->setObjectName(QStringLiteral("returnSale"));
    sale->addItems(request.sales);
    QComboBox* item = sheet::dropDown(layout, sheet->card(), request.item);
    item->setObjectName(QStringLiteral("returnItem"));

    QLineEdit* quantity = sheet::digitsField(sheet->card(), sheet::quantityDigits);
    quantity->setObjectName(QStringLiteral("returnQuantity"));
    layout->addWidget(sheet::fieldLabel(request.quantity, quantity));
    quantity->setText(QStringLiteral("1"));
    layout->addWidget(quantity);

    QComboBox* refund = sheet::dropDown(layout, sheet->card(), request.refundMethod);
    refund->setObjectName(QStringLiteral("refundMethod"));
    refund->addItems(request.refundMethods);

    QHBoxLayout* actions = sheet::actionsRow(layout);
    actions->addWidget(sheet::cancelButton(sheet, request.cancel));
    QPushButton* confirm = sheet::confirmButton(sheet, request.confirm);
    confirm->setObjectName(QStringLiteral("saveReturn"));
    actions->addWidget(confirm);
    QObject::connect(confirm, &QPushButton::clicked, sheet, &ModalSheet::accept);

    // Choosing a sale lists its lines and chooses the first; saving needs a line.
    const QList<QStringList> lines = request.lines;
    // The handler holds its own copy of the lines, so it doesn't depend on the request reference.
    // An index outside the list, such as -1, gives an empty list of lines.
    QObject::connect(sale, &QComboBox::currentIndexChanged, sheet, [item, lines](int chosen) {
        item->clear();
        item->addItems(lines.value(chosen));
        item->setCurrentIndex(item->count() > 0 ? 0 : -1);
    });
    QObject::connect(item, &QComboBox::currentIndexChanged, sheet,
                     [confirm](int chosen) { confirm->setEnabled(chosen >= 0); });
    // The first sale became current before the handler above was connected, so its lines are
    // filled in here.
    item->addItems(lines.value(0));
    // Without lines the index stays at -1 and no change is signalled, so the button's first state
    // is set directly.
    confirm->setEnabled(item->currentIndex() >= 0);
    sheet->setInitialFocus(sale);
    return {sheet, sale, item, quantity, refund};
}

// The quantity is handed over as text and can be empty, because the digits validator accepts an
// empty field.
ReturnAnswer answerOf(const ReturnSheet& sheet) {
    return {sheet.sale->currentIndex(), sheet.item->currentIndex(), sheet.quantity->text(),
            sheet.refundMethod->currentIndex()};
}

} // namespace

QCoro::Task<std::optional<ReturnAnswer>> askReturnOver(QWidget* screen, QWidget* content,
                                                       ReturnRequest request) {
    const ReturnSheet built = returnSheet(screen, content, request);
    // Guards the raw pointers in built across the wait: it turns null if the widgets are destroyed
    // meanwhile.
    const QPointer<QComboBox> item(built.item);
    const bool accepted = co_await built.sheet->open();
    // The fields are the sheet's children: gone with it, or all still there.
    if (!accepted || !item || item->currentIndex() < 0)
        co_return std::nullopt;
    co_return answerOf(built);
}

} // namespace kavenori
