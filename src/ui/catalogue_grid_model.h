#pragma once

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QList>

namespace kavenori {

class PosHomeState;

// The shown products laid out in rows of two or three tiles. It holds positions
// into the catalogue, not copies, so a reset costs nothing with 100,000 products;
// texts are made only for the tiles on screen.
class CatalogueGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, PriceRole };

    explicit CatalogueGridModel(PosHomeState& state, QObject* parent = nullptr);

    void setColumns(int columns);
    int columns() const { return _columns; }
    // Shows the given positions of the catalogue; redraws only when they changed.
    void show(const QJsonArray& products, const QList<int>& shown);
    qsizetype shownCount() const { return _shown.size(); }
    // Redraws every tile's texts (after a change of language).
    void refreshTexts();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // The catalogue position shown at a cell, or -1 past the last tile.
    int productAt(const QModelIndex& index) const;

    PosHomeState& _state;
    QJsonArray _products;
    QList<int> _shown;
    int _columns = 3;
};

} // namespace kavenori
