/*
 * Shows the search field above a stack of two pages, the tile grid and a notice for when it is
 * empty, and keeps them in step with the shared state. Typed text goes to the state as the search
 * text and Enter sends it as a scan; the filtered positions come back when refresh() is called and
 * are handed to the model. Tile sizes follow the viewport, whose resizes run layoutGrid(). A
 * tapped tile is looked up in the model and its product added through the state.
 */
#include "catalogue_panel.h"

#include "catalogue_grid_model.h"
#include "pos_colors.h"
#include "pos_icon.h"
#include "product_tile_delegate.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"
#include "core/detached.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kavenori {

// Leaves every text empty and the model without a catalogue; refresh() has to be called before the
// panel shows anything useful.
CataloguePanel::CataloguePanel(PosHomeState& state, QWidget* parent)
    : QWidget(parent), _state(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);

    auto* headingRow = new QHBoxLayout();
    _heading = ui::label(QString(), 24, QFont::ExtraBold);
    _count = ui::label(QString(), 14, QFont::Normal, QStringLiteral("muted"));
    headingRow->addWidget(_heading);
    headingRow->addStretch();
    headingRow->addWidget(_count);
    layout->addLayout(headingRow);
    // Kept as a member, like the spacer below the search field, because setCompact() changes its
    // height later.
    _aboveSearch = new QSpacerItem(0, 14);
    layout->addSpacerItem(_aboveSearch);

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("searchField"));
    _search->addAction(PosIcon{KavenoriHeroicon::magnifyingGlass, 24, std::nullopt}.toIcon(),
                       QLineEdit::LeadingPosition);
    _clear = _search->addAction(PosIcon{KavenoriHeroicon::xMark, 24, std::nullopt}.toIcon(),
                                QLineEdit::TrailingPosition);
    connect(_clear, &QAction::triggered, this, [this] {
        // Clearing a filled field emits textChanged, so the state's search text is emptied by the
        // connection below.
        _search->clear();
        _search->setFocus();
    });
    connect(_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { _state.setSearchText(text); });
    connect(_search, &QLineEdit::returnPressed, this, [this] { _state.scanned(_search->text()); });
    connect(&_state, &PosHomeState::searchFocusRequested, _search,
            [this] { _search->setFocus(Qt::OtherFocusReason); });
    layout->addWidget(_search);
    _belowSearch = new QSpacerItem(0, 15);
    layout->addSpacerItem(_belowSearch);

    _body = new QStackedWidget(this);
    _grid = new QTableView(_body);
    _grid->setObjectName(QStringLiteral("catalogueGrid"));
    _model = new CatalogueGridModel(_grid);
    _grid->setModel(_model);
    _grid->setItemDelegate(new ProductTileDelegate(_grid));
    _grid->horizontalHeader()->hide();
    _grid->verticalHeader()->hide();
    // Stretch divides the viewport's width among the columns, so layoutGrid() only has to work out
    // a height; Fixed keeps the rows at the size it sets.
    _grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _grid->setShowGrid(false);
    _grid->setSelectionMode(QAbstractItemView::NoSelection);
    _grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _grid->setFocusPolicy(Qt::NoFocus);
    _grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _grid->setMouseTracking(true);
    _grid->viewport()->installEventFilter(this);
    // The last row can have cells without a product; productAt() gives none for them, so a tap
    // there adds nothing.
    connect(_grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (const std::optional<QJsonObject> product = _model->productAt(index))
            detach(_state._addProduct(*product), "adding a tapped product");
    });
    _body->addWidget(_grid);

    auto* empty = new QWidget(_body);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(new PosIconView({KavenoriHeroicon::archiveBox, 48, colors::paleGrey}), 0,
                           Qt::AlignHCenter);
    _emptyText = ui::label(QString(), 14, QFont::DemiBold, QStringLiteral("muted"));
    _emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(_emptyText);
    emptyLayout->addStretch();
    _body->addWidget(empty);
    layout->addWidget(_body, 1);
}

bool CataloguePanel::eventFilter(QObject* watched, QEvent* event) {
    // The viewport follows every change of the window's width.
    if (event->type() == QEvent::Resize && watched == _grid->viewport())
        layoutGrid();
    // The resize is only observed here, not consumed, so the viewport still handles it.
    return QWidget::eventFilter(watched, event);
}

void CataloguePanel::layoutGrid() {
    // The whole window's width decides, not the panel's: 739 gives 2 columns and 740 gives 3.
    const int columns = window()->width() >= threeColumnsMinWindowWidth ? 3 : 2;
    _model->setColumns(columns);
    // A column holds the tile and its gap, so the gap comes off before the aspect ratio gives the
    // tile's height and is added back for the row. A viewport of 900 with 3 columns gives tiles of
    // 300 less the gap.
    const qreal tileWidth = qreal(_grid->viewport()->width()) / columns - ProductTileDelegate::gap;
    const int shapedHeight =
        qRound(tileWidth / ProductTileDelegate::aspect) + ProductTileDelegate::gap;
    // The compact height is a ceiling: a shaped height of 150 becomes 118, while one of 100 stays.
    // The floor of 1 covers a viewport so narrow that taking off the gap leaves no width.
    const int rowHeight =
        std::max(1, _compact ? std::min(shapedHeight, compactRowHeight) : shapedHeight);
    QHeaderView* rows = _grid->verticalHeader();
    if (const int before = rows->defaultSectionSize(); before != rowHeight) {
        // Every row takes the new height. The header would tell the grid so row by
        // row, a signal for each of a large catalogue's rows; the grid is told once,
        // from the first row down, which relays it out from there.
        {
            const QSignalBlocker quiet(rows);
            rows->setDefaultSectionSize(rowHeight);
        }
        // This slot is protected in QTableView, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(_grid, "rowResized", Q_ARG(int, 0), Q_ARG(int, before),
                                  Q_ARG(int, rowHeight));
    }
    // The bar counts pixels in the per-pixel scroll mode, so a step is a quarter of a row: 118 / 4
    // = 29.
    _grid->verticalScrollBar()->setSingleStep(rowHeight / 4);
}

void CataloguePanel::setCompact(bool compact) {
    if (compact == _compact)
        return;
    _compact = compact;
    const int margin = compact ? 12 : 20;
    layout()->setContentsMargins(margin, compact ? 10 : 20, margin, compact ? 4 : 20);
    _aboveSearch->changeSize(0, compact ? 8 : 14);
    _belowSearch->changeSize(0, compact ? 6 : 15);
    // Changing a spacer's size does not tell its layout, so without this the old spacing could
    // stay.
    layout()->invalidate();
    // The row height depends on _compact itself, so it is worked out again even if the viewport
    // keeps its size.
    layoutGrid();
}

void CataloguePanel::refresh(bool texts, bool grid) {
    if (texts)
        refreshTexts();
    // New texts renew the grid part too, because the count and the empty notice are worded there.
    if (texts || grid)
        refreshGrid();
}

void CataloguePanel::refreshTexts() {
    _heading->setText(_state.t(texts::newSale));
    _search->setPlaceholderText(_state.t(texts::searchOrScan));
    _clear->setToolTip(_state.t(texts::clearSearch));
    _clear->setText(_clear->toolTip());
    _model->setLanguage(_state.language());
}

void CataloguePanel::refreshGrid() {
    // Setting the text moves the cursor to the end, which would disturb someone typing in the
    // middle, so it is written only when it differs from the state.
    if (_search->text() != _state.searchText())
        _search->setText(_state.searchText());
    const QList<int>& shown = _state.filteredProducts();
    _model->show(_state.catalogue(), shown);
    _count->setText(QString::number(shown.size()) + QLatin1Char(' ') + _state.t(texts::products));
    _emptyText->setText(
        _state.t(_state.catalogueLoading() ? texts::catalogueLoading : texts::noSyncedProductsYet));
    _body->setCurrentIndex(shown.isEmpty() ? 1 : 0);
}

} // namespace kavenori
