#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QSpacerItem;
class QStackedWidget;
class QTableView;

namespace kavenori {

class CatalogueGridModel;
class PosHomeState;

// The catalogue side of the selling view: heading with the count of shown
// products, the search field and the grid of product tiles.
class CataloguePanel : public QWidget {
    Q_OBJECT
public:
    // Three columns of tiles from this window width, else two.
    static constexpr int threeColumnsMinWindowWidth = 740;
    // A row of tiles when the panel is compact (above the cart in small windows).
    static constexpr int compactRowHeight = 118;

    explicit CataloguePanel(PosHomeState& state, QWidget* parent = nullptr);

    // Redraws the texts after a change of language, the grid after a change of the
    // catalogue or of the search text.
    void refresh(bool texts, bool grid);
    // Compact above the cart (small windows): smaller margins and lower tiles, so
    // that a whole row of tiles, prices and stock included, shows.
    void setCompact(bool compact);
    QTableView* grid() const { return _grid; }
    CatalogueGridModel* model() const { return _model; }
    QLineEdit* searchField() const { return _search; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutGrid();
    void refreshTexts();
    void refreshGrid();

    PosHomeState& _state;
    QLabel* _heading;
    QLabel* _count;
    QLineEdit* _search;
    QAction* _clear;
    QStackedWidget* _body;
    QTableView* _grid;
    CatalogueGridModel* _model;
    QLabel* _emptyText;
    QSpacerItem* _aboveSearch;
    QSpacerItem* _belowSearch;
    bool _compact = false;
};

} // namespace kavenori
