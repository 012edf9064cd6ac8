/*
 * Builds one row from a cart line as it stands at that moment. The texts are taken in the
 * constructor and the row has no means to update them, so a changed quantity, price or language
 * needs a new row. The two buttons pass the line's key to the state and change nothing in the row
 * itself. cartLineTitle() composes the title from the state and the line alone, without a widget.
 */
#include "cart_line_row.h"

#include "elided_label.h"
#include "pos_icon.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"
#include "core/json_read.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavenori {

namespace {

QToolButton* quantityButton(KavenoriHeroicon icon, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(PosIcon{icon, 21, std::nullopt}.toIcon());
    button->setIconSize({21, 21});
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// An amount is one left-to-right island in every language.
QLabel* amountLabel(const QString& text, QWidget* parent) {
    QLabel* label = ui::label(text, 14, QFont::Bold, QString(), parent);
    label->setLayoutDirection(Qt::LeftToRight);
    return label;
}

} // namespace

QString cartLineTitle(const PosHomeState& state, const CartLine& line) {
    QString title = state._title(line.product);
    // A line without a variant keeps the bare product title. With one, the separator is added even
    // when no sku text is found; an empty string then follows it.
    if (line.variant) {
        const QJsonValue sku = line.variant->value(QStringLiteral("sku"));
        title += QStringLiteral(" · ") +
                 (json::present(sku) ? json::textForm(sku).value_or(QString()) : QString());
    }
    return title;
}

CartLineRow::CartLineRow(PosHomeState& state, const CartLine& line, QWidget* parent)
    : QWidget(parent), _key(line.key()) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(6);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ElidedLabel(this);
    title->setObjectName(QStringLiteral("lineTitle"));
    title->setFont(ui::font(14, QFont::Bold));
    title->setText(cartLineTitle(state, line));
    QLabel* unit =
        ui::label(state._money(line.price()), 12, QFont::Normal, QStringLiteral("muted"), this);
    ui::alignToStart(unit, state._rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    texts->addWidget(title);
    texts->addWidget(unit);
    layout->addLayout(texts, 1);

    _decrease =
        quantityButton(KavenoriHeroicon::minusCircle, state.t(texts::decreaseQuantity), this);
    // The quantities and amounts of all lines stand in columns.
    QLabel* quantity = amountLabel(QString::number(line.quantity), this);
    quantity->setObjectName(QStringLiteral("lineQuantity"));
    // Room for three digits, so that 7 and 120 take the same width and the buttons stay in line
    // from row to row.
    quantity->setMinimumWidth(quantity->fontMetrics().horizontalAdvance(QStringLiteral("000")));
    quantity->setAlignment(Qt::AlignCenter);
    _increase =
        quantityButton(KavenoriHeroicon::plusCircle, state.t(texts::increaseQuantity), this);
    QLabel* amount = amountLabel(state._money(line.quantity * line.price()), this);
    amount->setObjectName(QStringLiteral("lineAmount"));
    // An amount no wider than the formatted 99999 keeps the column in place; a wider one takes
    // more room in its own row.
    amount->setMinimumWidth(amount->fontMetrics().horizontalAdvance(state._money(99999)));
    // The label's own direction is fixed left to right, so the row's outer edge is chosen by hand,
    // and AlignAbsolute keeps Qt from mirroring that choice.
    amount->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                         (state._rtl() ? Qt::AlignLeft : Qt::AlignRight));
    layout->addWidget(_decrease);
    layout->addWidget(quantity);
    layout->addWidget(_increase);
    layout->addSpacing(6);
    layout->addWidget(amount);

    PosHomeState* screen = &state;
    // Each handler holds its own copy of the key, so a click does not depend on the CartLine
    // reference, which the row does not keep.
    const QString key = _key;
    connect(_decrease, &QToolButton::clicked, this, [screen, key] { screen->decreaseLine(key); });
    connect(_increase, &QToolButton::clicked, this, [screen, key] { screen->increaseLine(key); });
}

} // namespace kavenori
