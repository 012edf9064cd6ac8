// Selling at shop scale (100,000 products by default, KAVENORI_BENCH_PRODUCTS to
// change), through the real selling view on the offscreen platform. Each timed side
// ends with the screen redrawn; the two sides of a figure are taken in turns.
//  - a scan: Enter in the search field to the line in the cart, beside the same
//    line added straight from a hash of the codes (the scan's own cost is the
//    difference);
//  - a keystroke in the search field with the grid redrawn, and the filter alone,
//    beside a raw byte search (memmem) of the texts the filter searches: all of
//    them for a new text, the previous matches' when the text grows;
//  - a tap on a tile, beside the same tap with a catalogue of 10 products (it must
//    not grow with the catalogue), and how many times the grid was reset or
//    filtered again by the taps (it must be never).

#include "bench_util.h"

#include "support/catalogue_fixtures.h"
#include "support/register_fixture.h"

#include "app/product_search.h"
#include "core/json_read.h"
#include "core/wait_for.h"
#include "ui/catalogue_grid_model.h"
#include "ui/catalogue_panel.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"

#include <QApplication>
#include <QHash>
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

// Each simple product by its barcode: the least a lookup can do.
QHash<QString, QJsonObject> byBarcode(const QJsonArray& products) {
    QHash<QString, QJsonObject> codes;
    for (const QJsonValue& value : products) {
        const QJsonObject product = value.toObject();
        codes.insert(product.value(QStringLiteral("barcode")).toString(), product);
    }
    return codes;
}

// The same line as a scan adds, from the hash, and the same search field emptied.
void addFromHash(Till& till, const QHash<QString, QJsonObject>& codes, const QString& code,
                 bool clearSearch) {
    waitForTask(till.state()._addProduct(codes.value(code)));
    if (clearSearch)
        till.search()->clear();
    QCoreApplication::processEvents(); // the screen redrawn
    if (till.state().cart().isEmpty())
        std::abort();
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
    const QHash<QString, QJsonObject> hash = byBarcode(products);
    int next = 0;
    QString code;
    const Medians medians = interleavedMs(
        int(codes.size()),
        [&] {
            QTest::keyClick(till.search(), Qt::Key_Return); // a person typed the code
            QCoreApplication::processEvents();              // the screen redrawn
            if (till.state().cart().isEmpty())
                std::abort();
        },
        [&] { addFromHash(till, hash, code, true); },
        [&] {
            till.state().clearCart();
            code = codes.at(next++ % codes.size());
            till.search()->setText(code); // typed by a person: the grid shows one tile
            QCoreApplication::processEvents();
        });
    report("scan: Enter to the line in the cart", medians.work, "the line added from a hash",
           medians.baseline);

    // A scanner types into no field: nothing else changes on the screen.
    const Medians scanner = interleavedMs(
        int(codes.size()),
        [&] {
            till.state().scanned(code);
            QCoreApplication::processEvents();
            if (till.state().cart().isEmpty())
                std::abort();
        },
        [&] { addFromHash(till, hash, code, false); },
        [&] {
            till.state().clearCart();
            code = codes.at(next++ % codes.size());
            QCoreApplication::processEvents();
        });
    report("scan: scanner burst to the line in the cart", scanner.work,
           "the line added from a hash", scanner.baseline);
}

// The searched texts of the products any of whose texts hold `holding` (all of them
// when it is empty), lower-cased, as one UTF-8 buffer: what a raw search reads.
QByteArray searchedBytes(const QJsonArray& products, const QString& holding) {
    QByteArray all;
    for (const QJsonValue& value : products) {
        const QJsonObject product = value.toObject();
        QByteArray texts;
        for (const char* field : {"sku", "barcode", "title", "titleFr", "titleAr", "titleEn"}) {
            const QJsonValue text = product.value(QLatin1String(field));
            if (text.isString())
                texts += text.toString().toLower().toUtf8() + '\x01';
        }
        if (texts.contains(holding.toLower().toUtf8()))
            all += texts;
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
        const QByteArray bytes = searchedBytes(products, c.before);
        const char* baseline =
            c.before.isEmpty() ? "memmem of the searched texts" : "memmem of the previous matches";
        const Medians medians = interleavedMs(
            15,
            [&] {
                till.search()->setText(c.typed);
                QCoreApplication::processEvents(); // the grid redrawn
            },
            [&] { sink = memmemCount(bytes, needle); },
            [&] {
                till.search()->setText(c.before);
                QCoreApplication::processEvents();
            });
        report(c.name, medians.work, baseline, medians.baseline);
        ProductFilter filter;
        filter.setCatalogue(till.state().catalogue());
        const Medians filterOnly = interleavedMs(
            15, [&] { filter.apply(c.typed); }, [&] { sink = memmemCount(bytes, needle); },
            [&] { filter.apply(c.before); });
        report("  of which the filter", filterOnly.work, baseline, filterOnly.baseline);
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
            QCoreApplication::processEvents(); // the cart redrawn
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
