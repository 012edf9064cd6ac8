/*
 * Keeps the sale as a list of lines matched by a key computed from product and variant. Adding,
 * changing and removing all find their line through the same linear search, and a key that is not
 * found changes nothing except in add, which appends. Stock only produces a warning and never
 * limits a quantity.
 */
#include "cart.h"

#include "selling_rules.h"

namespace kavenori {

qint64 CartLine::price() const {
    return unitPrice(product, variant);
}

QString CartLine::key() const {
    return lineKey(product, variant);
}

// Since add merges equal keys, the first match is the only one.
qsizetype Cart::indexOf(const QString& key) const {
    for (qsizetype i = 0; i < _lines.size(); ++i) {
        if (_lines.at(i).key() == key)
            return i;
    }
    return -1;
}

// The pointer goes into the list itself, so use it before the cart next changes.
const CartLine* Cart::line(const QString& key) const {
    const qsizetype index = indexOf(key);
    return index < 0 ? nullptr : &_lines.at(index);
}

StockWarning Cart::add(const QJsonObject& product, const std::optional<QJsonObject>& variant,
                       qint64 units) {
    const qint64 stock = availableStock(product, variant);
    const qsizetype index = indexOf(lineKey(product, variant));
    if (index >= 0) {
        CartLine& line = _lines[index];
        // Compared before the units go in: with a stock of 3, a line holding 2 gives None, one
        // holding 3 gives Exceeded.
        const StockWarning warning =
            line.quantity >= stock ? StockWarning::Exceeded : StockWarning::None;
        line.quantity += units;
        return warning;
    }
    _lines.append(CartLine{product, variant, units});
    return stock < 1 ? StockWarning::Zero : StockWarning::None;
}

void Cart::decrease(const QString& key) {
    const qsizetype index = indexOf(key);
    if (index < 0)
        return;
    if (_lines.at(index).quantity <= 1)
        _lines.removeAt(index);
    else
        --_lines[index].quantity;
}

bool Cart::increase(const QString& key) {
    const qsizetype index = indexOf(key);
    if (index < 0)
        return false;
    CartLine& line = _lines[index];
    ++line.quantity;
    // Compared after the increment, so with a stock of 3, going from 2 to 3 is false and from 3 to
    // 4 true.
    return availableStock(line.product, line.variant) < line.quantity;
}

void Cart::removeSold(const Cart& sold) {
    for (const CartLine& soldLine : sold.lines()) {
        const qsizetype index = indexOf(soldLine.key());
        if (index < 0)
            continue;
        CartLine& line = _lines[index];
        // A line of 5 with 3 sold stays with 2; a line cashiers have since reduced to 2 would
        // reach -1 and is removed.
        line.quantity -= soldLine.quantity;
        if (line.quantity <= 0)
            _lines.removeAt(index);
    }
}

qint64 Cart::total() const {
    qint64 total = 0;
    for (const CartLine& line : _lines)
        total += line.quantity * line.price();
    return total;
}

} // namespace kavenori
