#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace kavenori {

class ElidedLabel;
class PosHomeState;
struct CartLine;

// One line of the cart: title (with the variant's sku) and unit price, the
// decrease and increase buttons around the quantity, and the line's amount.
class CartLineRow : public QWidget {
    Q_OBJECT
public:
    CartLineRow(PosHomeState& state, const CartLine& line, QWidget* parent = nullptr);

    QToolButton* decreaseButton() const { return _decrease; }
    QToolButton* increaseButton() const { return _increase; }
    const QString& key() const { return _key; }

private:
    QString _key;
    QToolButton* _decrease;
    QToolButton* _increase;
};

// The title a cart line shows (and the receipt prints): the product's title,
// then " · " and the variant's sku when the line has a variant.
QString cartLineTitle(const PosHomeState& state, const CartLine& line);

} // namespace kavenori
