#pragma once

#include "app/pos_home_state.h"

#include <QWidget>

class QBoxLayout;
class QFrame;

namespace kavenori {

class CartPanel;
class CataloguePanel;
class HeaderBar;
class StorageWarning;

// The body of the selling view: catalogue and cart side by side (7 : 4, a
// 1-pixel divider between them) from 1000 pixels of width, stacked (6 : 5) below.
// Stacked on a short window, the cart keeps the height its total and buttons need
// and the catalogue's grid gives way.
class SellingBody : public QWidget {
    Q_OBJECT
public:
    SellingBody(CataloguePanel* catalogue, CartPanel* cart, QWidget* parent = nullptr);
    bool sideBySide() const { return _sideBySide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QBoxLayout* _layout;
    QFrame* _divider;
    CataloguePanel* _catalogue;
    CartPanel* _cart;
    bool _sideBySide = false;
};

// Header, storage warning and body. Built whole, or a part at a time where
// building it at once would hold the screen for more than a frame.
class SellingView : public QWidget {
    Q_OBJECT
public:
    explicit SellingView(PosHomeState& state, QWidget* parent = nullptr);
    // A view with none of its parts yet: each call to buildNextPart() builds one.
    static SellingView* toBuildInParts(PosHomeState& state);
    // Builds one more part; true once the view is whole.
    bool buildNextPart();
    void buildRemainingParts();
    // Redraws what shows the changed fields; the view must be whole.
    void refresh(PosHomeState::Changes what = PosHomeState::everything);

    CataloguePanel* catalogue() const { return _catalogue; }
    CartPanel* cart() const { return _cart; }
    SellingBody* body() const { return _body; }
    StorageWarning* storageWarning() const { return _storageWarning; }

private:
    enum class Parts { Now, Later };
    static constexpr int partCount = 4;
    SellingView(PosHomeState& state, QWidget* parent, Parts parts);

    PosHomeState& _state;
    int _partsBuilt = 0;
    HeaderBar* _header = nullptr;
    StorageWarning* _storageWarning = nullptr;
    CataloguePanel* _catalogue = nullptr;
    CartPanel* _cart = nullptr;
    SellingBody* _body = nullptr;
};

} // namespace kavenori
