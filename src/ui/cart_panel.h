#pragma once

#include <QKeySequence>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace kavenori {

class CartLineRow;
class PosHomeState;

// "Encaisser" from anywhere on the selling screen; its tooltip shows it.
inline const QKeySequence checkoutShortcut{Qt::CTRL | Qt::Key_Return};

// The cart side of the selling view: heading with the clear button, the lines
// (or the empty-cart badge), the total and the checkout and receipt buttons.
// The total and the buttons keep their size whatever the window's; the lines
// scroll.
class CartPanel : public QWidget {
    Q_OBJECT
public:
    explicit CartPanel(PosHomeState& state, QWidget* parent = nullptr);

    // Redraws the texts after a change of language, the lines and the total after
    // a change of the cart.
    void refresh(bool texts, bool lines);

    QPushButton* clearButton() const { return _clear; }
    QPushButton* checkoutButton() const { return _checkout; }
    QPushButton* receiptButton() const { return _receipt; }
    QList<CartLineRow*> lineRows() const;
    QWidget* emptyState() const { return _empty; }
    // The height the panel needs to show its total and buttons with one line, or,
    // compact, with two lines.
    int neededHeight() const;
    // Compact under the catalogue (small windows): smaller margins, the buttons
    // side by side; roomy beside it.
    void setCompact(bool compact);

private:
    void refreshTexts();
    void refreshLines();

    PosHomeState& _state;
    QLabel* _heading;
    QPushButton* _clear;
    QStackedWidget* _content;
    QWidget* _empty;
    QLabel* _emptyTitle;
    QLabel* _emptyHint;
    QWidget* _lines;
    QVBoxLayout* _linesLayout;
    QLabel* _totalLabel;
    QLabel* _total;
    QPushButton* _checkout;
    QBoxLayout* _actions;
    QSpacerItem* _aboveDivider;
    QSpacerItem* _belowDivider;
    QSpacerItem* _aboveActions;
    QPushButton* _receipt;
};

} // namespace kavenori
