/*
 * Shows the cart held by the state and sends the user's clicks back to it. The constructor builds
 * the widgets once, without texts or rows; refresh() then fills them from the state, and has to be
 * called after each change, since the click handlers redraw nothing themselves. The middle is a
 * stack of two pages, the empty cart and the scrolling lines, and refreshLines() picks one by
 * whether the cart has lines. setCompact() holds the sizes that differ between the two
 * arrangements, and neededHeight() reports the minimum that follows from the one set last.
 */
#include "cart_panel.h"

#include "cart_line_row.h"
#include "pos_colors.h"
#include "pos_icon.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"
#include "core/detached.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kavenori {

namespace {

// Two cart lines of a title and a unit price each, whole.
constexpr int twoLinesHeight = 114;

// The empty cart: the badge and two lines of text, centred. When the panel is
// short (small windows, stacked layout) the badge gives way so the text stays whole.
class EmptyCart : public QWidget {
public:
    // The layout makes both labels children of this widget, though the panel keeps its pointers to
    // them for new texts. Their height hints and the gap of 4 between them are measured once,
    // here.
    EmptyCart(QLabel* title, QLabel* hint) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch();
        _badge = new QLabel(this);
        _badge->setFixedSize(64, 64);
        _badge->setAlignment(Qt::AlignCenter);
        _badge->setObjectName(QStringLiteral("cartBadge"));
        _badge->setPixmap(PosIcon{KavenoriHeroicon::shoppingBag, 28, colors::primary}.pixmap(
            _badge->devicePixelRatioF()));
        layout->addWidget(_badge, 0, Qt::AlignHCenter);
        _gap = new QWidget(this);
        _gap->setFixedHeight(8);
        layout->addWidget(_gap);
        layout->addWidget(title, 0, Qt::AlignHCenter);
        layout->addSpacing(4);
        layout->addWidget(hint, 0, Qt::AlignHCenter);
        layout->addStretch();
        _texts = title->sizeHint().height() + 4 + hint->sizeHint().height();
    }

    // Leaves out the badge and its gap, because resizeEvent() can give those up.
    QSize minimumSizeHint() const override { return {0, _texts}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The badge needs the texts' height plus 8 and 64: with texts 40 high it shows from 112
        // up. Both heights are fixed, so hiding the two widgets does not alter the next
        // comparison.
        const bool roomy = event->size().height() >= _texts + _gap->height() + _badge->height();
        _badge->setVisible(roomy);
        _gap->setVisible(roomy);
        QWidget::resizeEvent(event);
    }

private:
    QLabel* _badge;
    QWidget* _gap;
    int _texts;
};

} // namespace

CartPanel::CartPanel(PosHomeState& state, QWidget* parent) : QWidget(parent), _state(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);

    auto* headingRow = new QHBoxLayout();
    _heading = ui::label(QString(), 20, QFont::ExtraBold);
    _clear = ui::button(QStringLiteral("text"));
    _clear->setObjectName(QStringLiteral("clearCart"));
    _clear->setIcon(PosIcon{KavenoriHeroicon::trash, 24, std::nullopt}.toIcon());
    _clear->setIconSize({24, 24});
    headingRow->addWidget(_heading);
    headingRow->addStretch();
    headingRow->addWidget(_clear);
    layout->addLayout(headingRow);
    layout->addSpacing(5);

    _content = new QStackedWidget();
    _emptyTitle = ui::label(QString(), 14, QFont::Bold);
    _emptyHint = ui::label(QString(), 12, QFont::Normal, QStringLiteral("muted"));
    _empty = new EmptyCart(_emptyTitle, _emptyHint);
    // The order of adding matters: this is page 0 and the scroll area page 1, the indices
    // refreshLines() switches between.
    _content->addWidget(_empty);
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("cartLines"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _lines = new QWidget();
    _linesLayout = new QVBoxLayout(_lines);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    _linesLayout->setSpacing(0);
    // Takes the spare height below the rows, so a short cart sits at the top. It stays the last
    // item because rows are inserted before it.
    _linesLayout->addStretch();
    scroll->setWidget(_lines);
    _content->addWidget(scroll);
    layout->addWidget(_content, 1);

    QFrame* divider = ui::divider();
    divider->setFixedHeight(1);
    // The three spacers start at zero and get their heights from setCompact(). The layout owns
    // them; the fields are kept only to resize them.
    _aboveDivider = new QSpacerItem(0, 0);
    layout->addSpacerItem(_aboveDivider);
    layout->addWidget(divider);
    _belowDivider = new QSpacerItem(0, 0);
    layout->addSpacerItem(_belowDivider);

    auto* totalRow = new QHBoxLayout();
    _totalLabel = ui::label(QString(), 15, QFont::DemiBold);
    _total = ui::label(QString(), 25, QFont::ExtraBold, QStringLiteral("primary"));
    _total->setObjectName(QStringLiteral("cartTotal"));
    _total->setLayoutDirection(Qt::LeftToRight); // an amount reads left to right everywhere
    totalRow->addWidget(_totalLabel);
    totalRow->addStretch();
    totalRow->addWidget(_total);
    layout->addLayout(totalRow);
    _aboveActions = new QSpacerItem(0, 0);
    layout->addSpacerItem(_aboveActions);

    _checkout = ui::button(QStringLiteral("primary"));
    _checkout->setObjectName(QStringLiteral("checkout"));
    _checkout->setIcon(PosIcon{KavenoriHeroicon::banknotes, 24, std::nullopt}.toIcon());
    _checkout->setIconSize({24, 24});
    _checkout->setFont(ui::font(15, QFont::ExtraBold));
    _receipt = ui::button(QStringLiteral("outlined"));
    _receipt->setObjectName(QStringLiteral("receipt"));
    _receipt->setIcon(PosIcon{KavenoriHeroicon::printer, 24, std::nullopt}.toIcon());
    _receipt->setIconSize({24, 24});
    _actions = new QBoxLayout(QBoxLayout::TopToBottom);
    _actions->addWidget(_checkout);
    _actions->addWidget(_receipt);
    layout->addLayout(_actions);
    // Has to follow the creation of the spacers, the stack and the buttons, all of which it
    // dereferences.
    setCompact(false);

    connect(_clear, &QPushButton::clicked, this, [this] { _state.clearCart(); });
    connect(_checkout, &QPushButton::clicked, this,
            [this] { detach(_state._checkout(), "the checkout"); });
    connect(_receipt, &QPushButton::clicked, this,
            [this] { detach(_state._printTicket(), "the receipt preview"); });
}

// Can be called repeatedly in either direction, as each value is set for both cases.
void CartPanel::setCompact(bool compact) {
    const int margin = compact ? 12 : 20;
    layout()->setContentsMargins(margin, compact ? 8 : 20, margin, compact ? 8 : 20);
    // Two lines show whole even when the panel is as short as it may be.
    _content->setMinimumHeight(compact ? twoLinesHeight : 56);
    _aboveDivider->changeSize(0, compact ? 6 : 14);
    _belowDivider->changeSize(0, compact ? 6 : 13);
    _aboveActions->changeSize(0, compact ? 8 : 12);
    // The two buttons side by side, lower, so the catalogue keeps a row of tiles.
    _actions->setDirection(compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _actions->setSpacing(8);
    // Stretches go by the order of adding: 0 is the checkout button, 1 the receipt button. Side by
    // side they aim at 3 to 2, so 250 of width without the spacing gives about 150 and 100.
    _actions->setStretch(0, compact ? 3 : 0);
    _actions->setStretch(1, compact ? 2 : 0);
    _checkout->setFixedHeight(52);
    // Side by side the receipt button matches the checkout button's 52; stacked, it takes the
    // height its own style and text ask for.
    _receipt->setFixedHeight(compact ? 52 : _receipt->sizeHint().height());
    // A spacer's changeSize() does not tell the layout, which would otherwise go on using its
    // cached sizes.
    layout()->invalidate();
}

// The stack counts with the minimum height set in setCompact(), not with its rows, so a longer
// cart does not raise the result. Call setCompact() first when the arrangement is to change.
int CartPanel::neededHeight() const {
    return layout()->minimumSize().height();
}

QList<CartLineRow*> CartPanel::lineRows() const {
    QList<CartLineRow*> rows;
    for (int i = 0; i < _linesLayout->count(); ++i) {
        // The closing stretch has no widget, so the cast gives null and it is skipped: three rows
        // make four items but a list of three, in cart order.
        if (auto* row = qobject_cast<CartLineRow*>(_linesLayout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

// New texts rebuild the rows too, since a row takes its tooltips, title and amounts in the current
// language only when it is made.
void CartPanel::refresh(bool texts, bool lines) {
    if (texts)
        refreshTexts();
    if (texts || lines)
        refreshLines();
}

void CartPanel::refreshTexts() {
    _heading->setText(_state.t(texts::cart));
    _clear->setToolTip(_state.t(texts::clearCart));
    _clear->setAccessibleName(_clear->toolTip());
    _emptyTitle->setText(_state.t(texts::yourCartIsEmpty));
    _emptyHint->setText(_state.t(texts::addProductToStart));
    _totalLabel->setText(_state.t(texts::totalDue));
    _checkout->setText(_state.t(texts::chargeCustomer));
    _checkout->setShortcut(checkoutShortcut); // a new text sets its own (none)
    _checkout->setToolTip(_checkout->text() + QStringLiteral(" (") +
                          checkoutShortcut.toString(QKeySequence::NativeText) +
                          QStringLiteral(")"));
    _receipt->setText(_state.t(texts::previewReceipt));
}

void CartPanel::refreshLines() {
    // The rows go later: the click that changed the cart may come from one of them.
    for (CartLineRow* row : lineRows()) {
        // Taken out of the layout at once, so that the insertions below count from an empty list
        // and lineRows() no longer finds it; hidden, so that it does not show until the event loop
        // deletes it. The loop runs over a separate list, which these removals leave intact.
        _linesLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // Each row goes in at its cart index, which pushes the stretch down: two lines land at 0 and 1
    // and the stretch ends at 2.
    const Cart& cart = _state.cart();
    for (qsizetype i = 0; i < cart.size(); ++i)
        _linesLayout->insertWidget(int(i), new CartLineRow(_state, cart.lines().at(i), _lines));
    const bool hasLines = !cart.isEmpty();
    _content->setCurrentIndex(hasLines ? 1 : 0);
    _total->setText(_state._money(_state._total()));
    // With an empty cart none of the three actions can be clicked, and the disabled checkout
    // button does not answer its shortcut either.
    _clear->setEnabled(hasLines);
    _checkout->setEnabled(hasLines);
    _receipt->setEnabled(hasLines);
}

} // namespace kavenori
