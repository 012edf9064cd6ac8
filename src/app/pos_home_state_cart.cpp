// The cart panel's commands.

#include "pos_home_state.h"

namespace kavenori {

void PosHomeState::decreaseLine(const QString& key) {
    _cart.decrease(key);
    emit changed(Change::Cart);
}

void PosHomeState::increaseLine(const QString& key) {
    // The flag only decides whether a warning follows; changed() goes out either way, and first,
    // so views hear of the line before the message.
    const bool beyondStock = _cart.increase(key);
    emit changed(Change::Cart);
    if (beyondStock)
        _message(t(texts::localStockExceeded));
}

void PosHomeState::clearCart() {
    _cart.clear();
    emit changed(Change::Cart);
}

} // namespace kavenori
