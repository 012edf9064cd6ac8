// The stock-adjustment dialog at shop scale (100,000 products by default,
// KAVENORI_BENCH_PRODUCTS to change), through the real screen on the offscreen
// platform:
//  - what each catalogue version gains for the dialog (its stock entries indexed,
//    on the catalogue's worker), beside the catalogue's search index;
//  - opening it from the menu to the sheet on screen, beside the same opening with
//    a catalogue of 10 products;
//  - the same labels put in a plain drop-down (QComboBox::addItems), which is what
//    the dialog does not do;
//  - a search typed in the open list, beside a raw byte search (memmem) of the
//    same lower-cased labels.

#include "bench_util.h"

#include "support/catalogue_fixtures.h"
#include "support/register_fixture.h"

#include "app/product_search.h"
#include "app/stock_choices.h"
#include "core/detached.h"
#include "ui/dialogs/widget_dialogs.h"
#include "ui/filterable_choice.h"
#include "ui/modal_sheet.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <cstring>

using namespace kavenori;
using namespace kavenori::bench;
using namespace kavenori::testing;

namespace {

// The real stock-adjustment sheet; the other dialogs (the unlock) scripted.
class RealStockSheet : public ScriptedDialogs {
public:
    std::unique_ptr<WidgetDialogs> widgets;

    QCoro::Task<std::optional<StockAdjustmentAnswer>>
    askStockAdjustment(StockAdjustmentRequest request) override {
        return widgets->askStockAdjustment(std::move(request));
    }
};

// A register on a whole screen of widgets.
struct Till {
    RegisterFixture reg;
    std::unique_ptr<PosHome> home;

    explicit Till(const QJsonArray& catalogue)
        : reg(RegisterFixture::Seed{RegisterFixture::offline, catalogue, {}}) {
        auto dialogs = std::make_shared<RealStockSheet>();
        reg.dialogs = dialogs;
        reg.start([this, dialogs](const QString& baseUrl, PosHomeServices services) {
            home = std::make_unique<PosHome>(baseUrl, std::move(services));
            dialogs->widgets = std::make_unique<WidgetDialogs>(home.get(), home->sellingView());
            home->resize(1366, 768);
            home->show();
            return &home->state();
        });
        if (!QTest::qWaitForWindowExposed(home.get()) ||
            home->state().products().size() != catalogue.size())
            std::abort();
    }
    PosHomeState& state() { return home->state(); }
    ModalSheet* sheet() const { return home->findChild<ModalSheet*>(); }
};

// From the menu's command to the sheet shown and painted.
void open(Till& till) {
    detach(till.state()._onMenuChoice(QStringLiteral("stock")), "the bench's adjustment");
    while (!till.sheet() || !till.sheet()->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(); // the first paint
}

void close(Till& till) {
    if (ModalSheet* sheet = till.sheet())
        sheet->dismiss();
    while (till.sheet())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QByteArray labelBytes(const StockChoices& choices) {
    QByteArray all;
    for (int i = 0; i < choices.size(); ++i)
        all += choices.label(i).toLower().toUtf8() + '\x01';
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

template <typename Index> void indexed(const QList<ProductTexts>& products) {
    Index index;
    for (const ProductTexts& product : products)
        index.add(product);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyPosTheme(application);
    const int count = benchProductCount();
    Till big(generatedCatalogue(count));
    Till small(generatedCatalogue(10));
    const StockChoices choices(big.state().catalogue(), QStringLiteral("fr"));
    std::printf("stock adjustment with %d products, %lld entries in the choice list\n", count,
                static_cast<long long>(choices.size()));

    // What each catalogue version gains for the list, on the catalogue's worker
    // (from the records' texts already read: the worker reads each once for every index).
    const ProductRecords& records = big.state().products();
    QList<ProductTexts> decoded;
    decoded.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        decoded.append(ProductTexts::of(records.text(i)));
    const Medians indexing = interleavedMs(
        5, [&] { indexed<StockEntryIndex>(decoded); },
        [&] { indexed<ProductSearchIndex>(decoded); });
    report("indexing the stock entries (catalogue worker)", indexing.work,
           "the catalogue's search index", indexing.baseline);

    const Medians opening = interleavedMs(
        11, [&] { open(big); }, [&] { open(small); },
        [&] {
            close(big);
            close(small);
        });
    report("open, from the menu to the sheet", opening.work, "the same with 10 products",
           opening.baseline);

    QStringList labels;
    for (int i = 0; i < choices.size(); ++i)
        labels.append(choices.label(i));
    const Medians plain = interleavedMs(
        5, [&] { open(big); },
        [&] {
            QComboBox combo;
            combo.addItems(labels);
        },
        [&] { close(big); });
    report("open, from the menu to the sheet", plain.work, "a plain drop-down of its labels",
           plain.baseline);

    // A search typed in the open list.
    close(big);
    open(big);
    auto* product = big.sheet()->findChild<FilterableChoice*>();
    product->openFilter();
    QLineEdit* filter = product->filterField();
    const QByteArray bytes = labelBytes(choices);
    volatile int sink = 0;
    for (const QString& typed :
         {QStringLiteral("m"), QStringLiteral("000123"), QStringLiteral("sku-3-0999")}) {
        const QByteArray needle = typed.toUtf8();
        const Medians search = interleavedMs(
            15,
            [&] {
                filter->setText(typed);
                emit filter->textEdited(typed);
                QCoreApplication::processEvents();
            },
            [&] { sink = memmemCount(bytes, needle); },
            [&] {
                filter->clear();
                emit filter->textEdited(QString());
                QCoreApplication::processEvents();
            });
        report(qPrintable(QStringLiteral("search '%1' in the open list").arg(typed)), search.work,
               "memmem of the same labels", search.baseline);
        const Medians matching = interleavedMs(
            15, [&] { sink = int(choices.matching(typed).size()); },
            [&] { sink = memmemCount(bytes, needle); });
        report("  of which the search itself", matching.work, "memmem of the same labels",
               matching.baseline);
    }
    close(big);
    return 0;
}
