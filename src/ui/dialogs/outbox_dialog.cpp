/*
 * Lists operations and alerts on a modal sheet and gives back the row chosen to be set aside. The
 * list gets one item per entry in the listing's order, so a row number is also a position in the
 * entries, and both the button's state and the result rest on that. The button exists only when
 * some entry can be set aside, and the coroutine tests the chosen entry again once the sheet is
 * accepted.
 */
#include "outbox_dialog.h"

#include "sheet_parts.h"

#include "ui/modal_sheet.h"
#include "ui/widgets_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kavenori {

namespace {

constexpr int tallestList = 380; // more entries scroll

// An entry as one item: what and when on the first line, its state on the second,
// then the message, wrapped.
QString entryText(const OutboxEntry& entry) {
    // An empty time adds no dot and an empty message no further line, so the shortest item is what
    // happened with its state below.
    QStringList head{entry.what};
    if (!entry.when.isEmpty())
        head.append(entry.when);
    QString text = head.join(QStringLiteral("  ·  ")) + u'\n' + entry.state;
    if (!entry.message.isEmpty())
        text += u'\n' + entry.message;
    return text;
}

QListWidget* entryList(const OutboxListing& listing, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("outboxList"));
    list->setAccessibleName(listing.title);
    list->setFont(ui::font(13, QFont::Normal));
    list->setFrameShape(QFrame::NoFrame);
    list->setWordWrap(true);
    list->setResizeMode(QListView::Adjust);
    list->setSpacing(2);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (const OutboxEntry& entry : listing.entries)
        new QListWidgetItem(entryText(entry), list);
    // Allows 64 pixels an entry up to the ceiling: 2 entries ask for 2 * 64 + 8 = 136, while 6
    // would ask for 392 and get 380. From there the minimum and maximum are equal and the height
    // is fixed.
    list->setMinimumHeight(std::min(tallestList, int(listing.entries.size()) * 64 + 8));
    list->setMaximumHeight(tallestList);
    list->setCurrentRow(0);
    return list;
}

struct OutboxSheet {
    ModalSheet* sheet;
    QListWidget* list; // none when there is no entry
};

OutboxSheet outboxSheet(QWidget* screen, QWidget* content, const OutboxListing& listing) {
    auto* sheet = new ModalSheet(screen, content, true, 560);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(sheet::title(listing.title, sheet->card()));
    QListWidget* list = nullptr;
    if (listing.entries.isEmpty()) {
        QLabel* empty = ui::label(listing.empty, 14, QFont::Normal, QStringLiteral("muted"));
        empty->setObjectName(QStringLiteral("outboxEmpty"));
        empty->setWordWrap(true);
        layout->addWidget(empty);
    } else {
        list = entryList(listing, sheet->card());
        layout->addWidget(list);
    }
    QHBoxLayout* actions = sheet::actionsRow(layout);
    QPushButton* close = sheet::cancelButton(sheet, listing.close);
    close->setObjectName(QStringLiteral("closeOutbox"));
    actions->addWidget(close);
    // Starting on the list lets the arrow keys move through the entries at once; without a list
    // the close button takes the focus.
    sheet->setInitialFocus(list ? static_cast<QWidget*>(list) : close);
    const bool anyToSetAside =
        std::any_of(listing.entries.cbegin(), listing.entries.cend(),
                    [](const OutboxEntry& entry) { return entry.canSetAside; });
    // Without an entry to set aside the sheet keeps just its close button, and nothing connected
    // here accepts it.
    if (!list || !anyToSetAside)
        return {sheet, list};
    QPushButton* setAside = sheet::confirmButton(sheet, listing.setAside);
    setAside->setObjectName(QStringLiteral("setAsideOperation"));
    actions->addWidget(setAside);
    // The lambda below lives on after this call, while the listing is only a reference, so it
    // captures its own list of entries.
    const QList<OutboxEntry> entries = listing.entries;
    const auto follow = [setAside, entries](int row) {
        setAside->setEnabled(row >= 0 && row < entries.size() && entries.at(row).canSetAside);
    };
    QObject::connect(list, &QListWidget::currentRowChanged, setAside, follow);
    // The first row became current in entryList(), before the connection above existed, so the
    // button's first state is set by hand.
    follow(list->currentRow());
    QObject::connect(setAside, &QPushButton::clicked, sheet, &ModalSheet::accept);
    // Enter on an entry that can be set aside acts as the button does.
    QObject::connect(list, &QListWidget::itemActivated, setAside, [setAside] {
        if (setAside->isEnabled())
            setAside->click();
    });
    return {sheet, list};
}

} // namespace

QCoro::Task<std::optional<int>> chooseFromOutboxOver(QWidget* screen, QWidget* content,
                                                     OutboxListing listing) {
    const OutboxSheet built = outboxSheet(screen, content, listing);
    // Null from the start when the listing is empty, and null later if the list is destroyed
    // during the wait; either way the answer is none.
    const QPointer<QListWidget> list(built.list);
    const bool accepted = co_await built.sheet->open();
    // The row is checked for -1, which means no current item. For a row past the end, value()
    // gives a default entry where at() would assert.
    if (!accepted || !list || list->currentRow() < 0 ||
        !listing.entries.value(list->currentRow()).canSetAside)
        co_return std::nullopt;
    co_return list->currentRow();
}

} // namespace kavenori
