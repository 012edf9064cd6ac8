#pragma once

// A register that sells, on a whole screen of widgets in a window of its own,
// its dialogs scripted: for the tests of the selling view's widgets.

#include "support/register_fixture.h"

#include "ui/cart_panel.h"
#include "ui/catalogue_panel.h"
#include "ui/pos_home.h"
#include "ui/selling_view.h"

#include <QTableView>
#include <QTest>

namespace kavenori::testing {

struct SellingScreen {
    RegisterFixture reg;
    std::unique_ptr<PosHome> home;

    explicit SellingScreen(int width = 1280, int height = 800) {
        reg.start([this, width, height](const QString& baseUrl, PosHomeServices services) {
            home = std::make_unique<PosHome>(baseUrl, std::move(services));
            home->resize(width, height);
            home->show();
            return &home->state();
        });
        QVERIFY(QTest::qWaitForWindowExposed(home.get()));
    }

    PosHomeState& state() { return home->state(); }
    SellingView* selling() { return home->sellingView(); }
    CartPanel* cart() { return selling()->cart(); }
    QTableView* grid() { return selling()->catalogue()->grid(); }
};

} // namespace kavenori::testing
