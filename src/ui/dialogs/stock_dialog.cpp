/*
 * Asks for a stock adjustment: a product, a direction and a quantity. stockSheet builds the form,
 * askStockAdjustmentOver awaits its closing, and answerOf reads the widgets once the sheet is
 * accepted. The product list is reached through a shared StockChoices object, which makes labels
 * and runs searches on demand rather than handing over every text at once. The direction is kept
 * only in the checked state of the two segments.
 */
#include "stock_dialog.h"

#include "sheet_parts.h"

#include "ui/filterable_choice.h"
#include "ui/modal_sheet.h"
#include "ui/pos_colors.h"
#include "ui/pos_icon.h"
#include "ui/widgets_util.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenori {

namespace {

// Only the remove segment is kept, because the exclusive pair makes its checked state enough to
// tell the direction. The sheet's widgets are not owned here.
struct StockSheet {
    ModalSheet* sheet;
    FilterableChoice* product;
    QPushButton* remove;
    QLineEdit* quantity;
};

// One segment of the add / remove choice, rounded on its outer side (left or
// right as it shows on screen).
QPushButton* segment(const QString& text, KavenoriHeroicon icon, bool roundedLeft,
                     QWidget* parent) {
    QPushButton* button = ui::button(QStringLiteral("outlined"), parent);
    // The value names the side as seen on screen, not the reading direction: "start" is the left
    // end even in a right-to-left layout.
    button->setProperty("segment", roundedLeft ? QStringLiteral("start") : QStringLiteral("end"));
    button->setText(text);
    button->setIcon(PosIcon{icon, 18, colors::primary}.toIcon());
    button->setIconSize({18, 18});
    button->setCheckable(true);
    button->setAutoDefault(false);
    return button;
}

// The row has no gap and gives both segments the same stretch, so they join into one control of
// two equal halves. The group is a child of the add button and lives as long as it does.
QHBoxLayout* directionChoice(QPushButton* add, QPushButton* remove) {
    auto* group = new QButtonGroup(add);
    group->setExclusive(true); // exactly one segment is chosen
    group->addButton(add);
    group->addButton(remove);
    add->setChecked(true);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    row->addWidget(add, 1);
    row->addWidget(remove, 1);
    return row;
}

StockSheet stockSheet(QWidget* screen, QWidget* content, const StockAdjustmentRequest& request) {
    auto* sheet = new ModalSheet(screen, content, true, 400 + 48);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(sheet::title(request.title, sheet->card()));

    auto* product = new FilterableChoice(sheet->card());
    product->setObjectName(QStringLiteral("stockProduct"));
    layout->addWidget(sheet::fieldLabel(request.product, product));
    // Both callbacks hold this shared pointer, so the choices stay alive as long as the drop-down
    // can ask for a label or a search.
    const std::shared_ptr<const StockChoices> choices = request.choices;
    product->setChoices(
        int(choices->size()), [choices](int entry) { return choices->label(entry); },
        [choices](const QString& text) { return choices->matching(text); });
    layout->addWidget(product);

    // "Ajouter" stands first on the start side: the left, or the right in Arabic.
    const bool rtl = screen->layoutDirection() == Qt::RightToLeft;
    // The row itself is mirrored by the layout, but the rounding is not, so it is chosen here. In
    // a right-to-left screen add stands on the right: roundedLeft is false for it and true for
    // remove.
    QPushButton* add = segment(request.add, KavenoriHeroicon::plus, !rtl, sheet->card());
    add->setObjectName(QStringLiteral("stockAdd"));
    QPushButton* remove = segment(request.remove, KavenoriHeroicon::minus, rtl, sheet->card());
    remove->setObjectName(QStringLiteral("stockRemove"));
    layout->addLayout(directionChoice(add, remove));

    QLineEdit* quantity = sheet::digitsField(sheet->card(), sheet::quantityDigits);
    quantity->setObjectName(QStringLiteral("stockQuantity"));
    layout->addWidget(sheet::fieldLabel(request.quantity, quantity));
    quantity->setText(QStringLiteral("1"));
    layout->addWidget(quantity);

    QHBoxLayout* actions = sheet::actionsRow(layout);
    actions->addWidget(sheet::cancelButton(sheet, request.cancel));
    QPushButton* confirm = sheet::confirmButton(sheet, request.confirm);
    confirm->setObjectName(QStringLiteral("saveAdjustment"));
    actions->addWidget(confirm);
    QObject::connect(confirm, &QPushButton::clicked, sheet, &ModalSheet::accept);
    sheet->setInitialFocus(product);
    return {sheet, product, remove, quantity};
}

// The product is given as its position among the choices, or -1 when there are none. The boolean
// is true for remove and false for add.
StockAdjustmentAnswer answerOf(const StockSheet& sheet) {
    return {sheet.product->currentIndex(), sheet.remove->isChecked(), sheet.quantity->text()};
}

} // namespace

QCoro::Task<std::optional<StockAdjustmentAnswer>>
askStockAdjustmentOver(QWidget* screen, QWidget* content, StockAdjustmentRequest request) {
    const StockSheet built = stockSheet(screen, content, request);
    // One guarded widget stands for the others: they share the sheet's card, so a null quantity
    // means none of the pointers in built may be read.
    const QPointer<QLineEdit> quantity(built.quantity);
    const bool accepted = co_await built.sheet->open();
    if (!accepted || !quantity)
        co_return std::nullopt;
    co_return answerOf(built);
}

} // namespace kavenori
