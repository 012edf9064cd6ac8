#pragma once

// The sale in progress: its lines in the order they were first added.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kavenori {

// One line of the sale in progress. It keeps the records it was made with, so a
// later catalogue reload changes neither its price nor its title.
struct CartLine {
    QJsonObject product;
    std::optional<QJsonObject> variant;
    qint64 quantity = 1;

    // The unit price in whole dinars (the variant's price, else the product's).
    qint64 price() const;
    QString key() const;
};

// What adding one unit tells the cashier about the local stock. The unit is
// added in every case.
enum class StockWarning {
    None,
    Exceeded, // the line already held as many units as the stock, or more
    Zero,     // a new line of a product with no stock
};

class Cart {
public:
    // Adds units (one, from a tap or a scan): to the line of the same product and
    // variant, or as a new line at the end. The warning is about the first unit.
    StockWarning add(const QJsonObject& product, const std::optional<QJsonObject>& variant,
                     qint64 units = 1);
    // Removes one unit; a line of one unit (or less) goes.
    void decrease(const QString& key);
    // Adds one unit to a line; true when the stock is now below its quantity.
    bool increase(const QString& key);
    void clear() { _lines.clear(); }
    // Takes out what a recorded sale held; units added since it was taken stay.
    void removeSold(const Cart& sold);

    const QList<CartLine>& lines() const { return _lines; }
    bool isEmpty() const { return _lines.isEmpty(); }
    qsizetype size() const { return _lines.size(); }
    const CartLine* line(const QString& key) const;
    // The sum of quantity × price over the lines.
    qint64 total() const;

private:
    qsizetype indexOf(const QString& key) const;

    QList<CartLine> _lines;
};

} // namespace kavenori
