#pragma once

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>

#include <memory>

namespace kavenori {

class Catalogue;

// The shown products laid out in rows of two or three tiles. It holds positions
// into one catalogue version, not copies, so showing another filter result costs
// nothing with 100,000 products; texts are made only for the tiles on screen.
class CatalogueGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        PriceRole,
        StockRole,    // "12 en stock"
        LowStockRole, // true when the stock is 0 or below
    };

    explicit CatalogueGridModel(QObject* parent = nullptr);

    void setColumns(int columns);
    int columns() const { return _columns; }
    // Shows the given positions of the catalogue: resets only when they changed;
    // another version of the catalogue at the same positions redraws the tiles.
    void show(std::shared_ptr<const Catalogue> catalogue, const QList<int>& shown);
    qsizetype shownCount() const { return _shown.size(); }
    // The tiles' texts follow the language.
    void setLanguage(const QString& language);
    // The product of a tile; none past the last tile.
    std::optional<QJsonObject> productAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // The catalogue position shown at a cell, or -1 past the last tile.
    int positionAt(const QModelIndex& index) const;
    void emitAllChanged();

    std::shared_ptr<const Catalogue> _catalogue;
    QList<int> _shown;
    // The last product decoded: a tile asks for several roles in a row.
    mutable int _decodedPosition = -1;
    mutable QJsonObject _decoded;
    QString _language = QStringLiteral("fr");
    int _columns = 3;
};

} // namespace kavenori
