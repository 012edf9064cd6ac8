#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kavenori {

class PosHomeState;

// The cart side of the selling view: heading, the lines (or the empty-cart
// badge), the total and the checkout and receipt buttons.
class CartPanel : public QWidget {
    Q_OBJECT
public:
    explicit CartPanel(PosHomeState& state, QWidget* parent = nullptr);
    void refresh();

private:
    PosHomeState& _state;
    QLabel* _heading;
    QPushButton* _clear;
    QLabel* _emptyTitle;
    QLabel* _emptyHint;
    QLabel* _totalLabel;
    QLabel* _total;
    QPushButton* _checkout;
    QPushButton* _receipt;
};

} // namespace kavenori
