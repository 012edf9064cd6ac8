/*
 * Maps a flat list of catalogue positions onto table cells, row by row, and makes a tile's texts
 * only when the view asks for a role. A change of columns or positions resets the model, while a
 * new language or a new catalogue at unchanged positions only signals changed data. One decoded
 * product is kept between calls to save decoding it again for the tile's next role.
 */
#include "catalogue_grid_model.h"

#include "app/catalogue.h"
#include "app/screen_texts.h"
#include "app/selling_rules.h"
#include "app/texts.h"

namespace kavenori {

CatalogueGridModel::CatalogueGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void CatalogueGridModel::setColumns(int columns) {
    if (columns == _columns)
        return;
    beginResetModel();
    _columns = columns;
    endResetModel();
}

void CatalogueGridModel::show(std::shared_ptr<const Catalogue> catalogue, const QList<int>& shown) {
    const bool sameContent = _catalogue && catalogue && _catalogue->sameContent(*catalogue);
    // The decoded product is keyed by position alone, so it must go when the content behind the
    // positions differs. A missing catalogue on either side counts as different.
    if (!sameContent)
        _decodedPosition = -1;
    if (shown == _shown) {
        // The same tiles in the same places: equal products stay as drawn, changed
        // ones redraw where they are (a view draws only the tiles on screen).
        _catalogue = std::move(catalogue);
        if (!sameContent)
            emitAllChanged();
        return;
    }
    beginResetModel();
    _catalogue = std::move(catalogue);
    _shown = shown;
    endResetModel();
}

void CatalogueGridModel::emitAllChanged() {
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, _columns - 1));
}

void CatalogueGridModel::setLanguage(const QString& language) {
    if (language == _language)
        return;
    _language = language;
    emitAllChanged();
}

int CatalogueGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // Rounds up so that a partly filled last row counts: 7 products in 3 columns give (7 + 2) / 3
    // = 3 rows, and no products give 2 / 3 = 0.
    return int((_shown.size() + _columns - 1) / _columns);
}

int CatalogueGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : _columns;
}

int CatalogueGridModel::positionAt(const QModelIndex& index) const {
    // With 3 columns, row 2 and column 1 make cell 2 * 3 + 1 = 7; if only 7 products are shown,
    // that is one past the end and gives -1.
    const qsizetype cell = qsizetype(index.row()) * _columns + index.column();
    return index.isValid() && cell < _shown.size() ? _shown.at(cell) : -1;
}

std::optional<QJsonObject> CatalogueGridModel::productAt(const QModelIndex& index) const {
    const int position = positionAt(index);
    if (position < 0)
        return std::nullopt;
    if (position != _decodedPosition) {
        _decoded = _catalogue->product(position);
        _decodedPosition = position;
    }
    return _decoded;
}

QVariant CatalogueGridModel::data(const QModelIndex& index, int role) const {
    const std::optional<QJsonObject> product = productAt(index);
    if (!product)
        return {};
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return productTitle(_language, *product);
    case PriceRole:
        return formatMoney(_language, unitPrice(*product, std::nullopt));
    case StockRole:
        return QString::number(availableStock(*product, std::nullopt)) + QLatin1Char(' ') +
               textFor(_language, texts::inStock);
    case LowStockRole:
        return availableStock(*product, std::nullopt) <= 0;
    default:
        return {};
    }
}

} // namespace kavenori
