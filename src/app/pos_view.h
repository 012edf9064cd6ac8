#pragma once

namespace kavenori {

// The four views of the screen, in the order the view rule tries them.
enum class PosView { Lock, SignIn, Activation, Selling };

// How the selling view shares its body between the catalogue and the cart.
struct SellingLayout {
    static constexpr int sideBySideMinWidth = 1000;

    bool sideBySide;
    int catalogueStretch; // 7 side by side, 6 stacked
    int cartStretch;      // 4 side by side, 5 stacked

    static SellingLayout forWidth(int bodyWidth) {
        return bodyWidth >= sideBySideMinWidth ? SellingLayout{true, 7, 4}
                                               : SellingLayout{false, 6, 5};
    }
};

} // namespace kavenori
