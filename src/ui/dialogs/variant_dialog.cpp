/*
 * Shows a list of texts in a ModalSheet and gives the position of the chosen one. variantSheet
 * builds the list, whose click and activation signals both accept the sheet, so no confirm button
 * is needed. chooseVariantOver then takes the list's current row as the answer.
 */
#include "variant_dialog.h"

#include "sheet_parts.h"

#include "ui/modal_sheet.h"
#include "ui/widgets_util.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace kavenori {

namespace {

constexpr int entryHeight = 44;
constexpr int tallestList = 6 * entryHeight; // more entries scroll

struct VariantSheet {
    ModalSheet* sheet;
    QListWidget* list;
};

VariantSheet variantSheet(QWidget* screen, QWidget* content, const VariantChoice& choice) {
    auto* sheet = new ModalSheet(screen, content, true, 400);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(sheet::title(choice.title, sheet->card()));
    auto* list = new QListWidget(sheet->card());
    list->setObjectName(QStringLiteral("variantList"));
    list->setAccessibleName(choice.title);
    list->setFont(ui::font(14, QFont::DemiBold));
    list->setFrameShape(QFrame::NoFrame);
    for (const QString& entry : choice.entries) {
        auto* item = new QListWidgetItem(entry, list);
        item->setSizeHint({0, entryHeight});
    }
    // The list grows with its entries up to the cap: two entries give 2 * 44 + 4 = 92 pixels,
    // while six would give 268 and are held at 264.
    list->setFixedHeight(std::min(tallestList, int(choice.entries.size()) * entryHeight + 4));
    layout->addWidget(list);
    // A tap chooses at once; the keyboard chooses with Enter.
    QObject::connect(list, &QListWidget::itemClicked, sheet, &ModalSheet::accept);
    QObject::connect(list, &QListWidget::itemActivated, sheet, &ModalSheet::accept);
    // A first row is chosen in advance so that Enter works at once. An empty list keeps its
    // current row at -1.
    list->setCurrentRow(0);
    sheet->setInitialFocus(list);
    return {sheet, list};
}

} // namespace

QCoro::Task<std::optional<int>> chooseVariantOver(QWidget* screen, QWidget* content,
                                                  VariantChoice choice) {
    const VariantSheet built = variantSheet(screen, content, choice);
    const QPointer<QListWidget> list(built.list);
    const bool accepted = co_await built.sheet->open();
    // A negative row means that nothing was current, so even an accepted sheet then gives no
    // answer.
    if (!accepted || !list || list->currentRow() < 0)
        co_return std::nullopt;
    co_return list->currentRow();
}

} // namespace kavenori
