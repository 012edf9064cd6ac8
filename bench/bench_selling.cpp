// Selling at shop scale (100,000 products by default, KAVENORI_BENCH_PRODUCTS to
// change), through the real selling view on the offscreen platform:
//  - a scan: Enter in the search field to the line in the cart, beside the walk
//    of the catalogue that a lookup without an index would make;
//  - a keystroke in the search field with the grid updated, beside a raw byte
//    search (memmem) of the same lower-cased texts;
//  - a tap on a tile, beside the same tap with a catalogue of 10 products (it must
//    not grow with the catalogue), and how many times the grid was reset or
//    filtered again by the taps (it must be never).

#include "bench_util.h"

#include "support/catalogue_fixtures.h"
#include "support/register_fixture.h"

#include "app/product_search.h"
#include "core/json_read.h"
#include "ui/catalogue_grid_model.h"
#include "ui/catalogue_panel.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <cstring>

using namespace kavenori;
using namespace kavenori::bench;
using namespace kavenori::testing;

namespace {

// A register selling the catalogue on a whole screen of widgets.
struct Till {
    RegisterFixture reg;
    std::unique_ptr<PosHome> home;

    explicit Till(const QJsonArray& catalogue)
        : reg(RegisterFixture::Seed{RegisterFixture::offline, catalogue, {}}) {
        reg.start([this](const QString& baseUrl, PosHomeServices services) {
            home = std::make_unique<PosHome>(baseUrl, std::move(services));
            home->resize(1366, 768);
            home->show();
            return &home->state();
        });
        if (!QTest::qWaitForWindowExposed(home.get()) ||
            home->state().products().size() != catalogue.size())
            std::abort();
    }
    PosHomeState& state() { return home->state(); }
    CataloguePanel* catalogue() { return home->sellingView()->catalogue(); }
    QLineEdit* search() { return catalogue()->searchField(); }
};

// What a lookup without an index does: walk the catalogue for the code.
bool walkFor(const QJsonArray& products, const QString& code) {
    for (const QJsonValue& value : products) {
        const QJsonObject product = value.toObject();
        for (const char* field : {"sku", "barcode"}) {
            const QJsonValue text = product.value(QLatin1String(field));
            if (text.isString() && text.toString().toLower() == code)
                return true;
        }
    }
    return false;
}

void scan(Till& till, const QJsonArray& products) {
    // Codes from all over the catalogue, the last one near its end.
    QStringList codes;
    for (int i = 0; i < 21; ++i) {
        const QJsonObject product =
            products.at(products.size() - 1 - i * 997 % products.size()).toObject();
        if (product.value(QStringLiteral("productType")).toString() != QStringLiteral("variable"))
            codes.append(product.value(QStringLiteral("barcode")).toString());
    }
    int next = 0;
    QString code;
    const Medians medians = interleavedMs(
        int(codes.size()),
        [&] {
            QTest::keyClick(till.search(), Qt::Key_Return); // a person typed the code
            if (till.state().cart().isEmpty())
                std::abort();
        },
        [&] {
            if (!walkFor(products, code))
                std::abort();
        },
        [&] {
            till.state().clearCart();
            code = codes.at(next++ % codes.size());
            till.search()->setText(code); // typed by a person: the grid shows one tile
        });
    report("scan: Enter to the line in the cart", medians.work, "walk of the catalogue",
           medians.baseline);

    // A scanner types into no field: nothing else changes on the screen.
    const Medians scanner = interleavedMs(
        int(codes.size()),
        [&] {
            till.state().scanned(code);
            if (till.state().cart().isEmpty())
                std::abort();
        },
        [&] {
            if (!walkFor(products, code))
                std::abort();
        },
        [&] {
            till.state().clearCart();
            code = codes.at(next++ % codes.size());
        });
    report("scan: scanner burst to the line in the cart", scanner.work, "walk of the catalogue",
           scanner.baseline);
}

// The searched texts, lower-cased, as one UTF-8 buffer: what a raw search reads.
QByteArray searchedBytes(const QJsonArray& products) {
    QByteArray all;
    for (const QJsonValue& value : products) {
        const QJsonObject product = value.toObject();
        for (const char* field : {"sku", "barcode", "title", "titleFr", "titleAr", "titleEn"}) {
            const QJsonValue text = product.value(QLatin1String(field));
            if (text.isString())
                all += text.toString().toLower().toUtf8() + '\x01';
        }
    }
    return all;
}

int memmemCount(const QByteArray& haystack, const QByteArray& needle) {
    int found = 0;
    const char* at = haystack.constData();
    const char* end = at + haystack.size();
    while (const void* hit =
               memmem(at, size_t(end - at), needle.constData(), size_t(needle.size()))) {
        ++found;
        at = static_cast<const char*>(hit) + 1;
    }
    return found;
}

void keystrokes(Till& till, const QJsonArray& products) {
    const QByteArray bytes = searchedBytes(products);
    struct Case {
        const char* name;
        QString before;
        QString typed;
    };
    const Case cases[] = {
        {"keystroke: first letter 'm'", QString(), QStringLiteral("m")},
        {"keystroke: rare text '000123'", QString(), QStringLiteral("000123")},
        {"keystroke: narrowing 'modè' to 'modèl'", QStringLiteral("modè"), QStringLiteral("modèl")},
        {"keystroke: Arabic 'طراز 0999'", QString(), QStringLiteral("طراز 0999")},
    };
    volatile int sink = 0;
    for (const Case& c : cases) {
        const QByteArray needle = c.typed.toLower().toUtf8();
        const Medians medians = interleavedMs(
            15, [&] { till.search()->setText(c.typed); },
            [&] { sink = memmemCount(bytes, needle); },
            [&] {
                till.search()->setText(c.before);
                QCoreApplication::processEvents();
            });
        report(c.name, medians.work, "memmem of the same texts", medians.baseline);
        ProductFilter filter;
        filter.setCatalogue(till.state().catalogue());
        const Medians filterOnly = interleavedMs(
            15, [&] { filter.apply(c.typed); }, [&] { sink = memmemCount(bytes, needle); },
            [&] { filter.apply(c.before); });
        report("  of which the filter", filterOnly.work, "memmem of the same texts",
               filterOnly.baseline);
    }
    till.search()->clear();
}

double tapMs(Till& till, int taps) {
    QTableView* grid = till.catalogue()->grid();
    const QRect tile = grid->visualRect(grid->model()->index(0, 1)); // a simple product
    return medianMs(
        taps,
        [&] {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile.center());
            if (till.state().cart().isEmpty())
                std::abort();
        },
        [&] { till.state().clearCart(); });
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyPosTheme(application);
    const int count = benchProductCount();
    const QJsonArray products = generatedCatalogue(count);
    std::printf("selling with %d products\n", count);

    Till till(products);
    scan(till, products);
    keystrokes(till, products);

    Till small(generatedCatalogue(10));
    QSignalSpy resets(till.catalogue()->model(), &QAbstractItemModel::modelReset);
    const double tap = tapMs(till, 21);
    report("tap on a tile: line in the cart", tap, "the same with 10 products", tapMs(small, 21));
    std::printf("grid resets during %d taps: %lld\n", 21, static_cast<long long>(resets.size()));
    return resets.isEmpty() ? 0 : 1;
}
