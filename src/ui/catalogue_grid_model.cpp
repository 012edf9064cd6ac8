#include "catalogue_grid_model.h"

#include "app/pos_home_state.h"
#include "core/json_read.h"

namespace kavenori {

CatalogueGridModel::CatalogueGridModel(PosHomeState& state, QObject* parent)
    : QAbstractTableModel(parent), _state(state) {}

void CatalogueGridModel::setColumns(int columns) {
    if (columns == _columns)
        return;
    beginResetModel();
    _columns = columns;
    endResetModel();
}

void CatalogueGridModel::show(const QJsonArray& products, const QList<int>& shown) {
    if (shown == _shown && products == _products)
        return;
    beginResetModel();
    _products = products;
    _shown = shown;
    endResetModel();
}

void CatalogueGridModel::refreshTexts() {
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, _columns - 1));
}

int CatalogueGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return int((_shown.size() + _columns - 1) / _columns);
}

int CatalogueGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : _columns;
}

int CatalogueGridModel::productAt(const QModelIndex& index) const {
    const qsizetype position = qsizetype(index.row()) * _columns + index.column();
    return position < _shown.size() ? _shown.at(position) : -1;
}

QVariant CatalogueGridModel::data(const QModelIndex& index, int role) const {
    const int product = productAt(index);
    if (product < 0)
        return {};
    const QJsonObject record = _products.at(product).toObject();
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return _state._title(record);
    case PriceRole: {
        const QJsonValue price = record.value(QStringLiteral("price"));
        const QJsonValue amount =
            json::present(price) ? price : record.value(QStringLiteral("priceAmount"));
        return _state._money(json::integer(amount));
    }
    default:
        return {};
    }
}

} // namespace kavenori
