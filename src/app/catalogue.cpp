/*
 * Builds one version of the catalogue and looks codes up in it. A full build splits the products
 * into parts, indexes each part apart and joins them in order. catalogueFor runs this on one
 * worker thread and tries the cheaper ways first: heldIn and withChangedRecords share the current
 * indexes, and the full build follows when neither applies. As indexes are shared between
 * versions, they stay const once made.
 */
#include "catalogue.h"

#include "core/json_read.h"
#include "core/side_by_side.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace kavenori {

namespace {

// Atomic, since catalogues can be made on several threads at once. The first version is 1.
quint64 nextVersion() {
    static std::atomic<quint64> last{0};
    return ++last;
}

// Freeing 100,000 records takes tens of milliseconds, and the last owner of a
// catalogue is often the screen: it is freed on a worker thread instead.
void deleteOffThread(const Catalogue* catalogue) {
    QThreadPool::globalInstance()->start([catalogue] { delete catalogue; });
}

} // namespace

// No position is passed, so products must be added in the order of their positions.
void Catalogue::Indexes::add(const ProductTexts& product) {
    search.add(product);
    codes.add(product);
    stockEntries.add(product);
}

void Catalogue::Indexes::append(const Indexes& later) {
    search.append(later.search);
    codes.append(later.codes);
    stockEntries.append(later.stockEntries);
}

// The part runs from begin up to but not including end, while room may be larger: with 100
// products in two halves, the first part is made with room 100 and the second with 50.
Catalogue::Indexes Catalogue::indexesOfPart(const ProductRecords& products, qsizetype begin,
                                            qsizetype end, qsizetype room) {
    Indexes indexes;
    indexes.search.reserve(room, room * 80);
    for (qsizetype i = begin; i < end; ++i)
        indexes.add(ProductTexts::of(products.text(i))); // read once for the three
    indexes.codes.finish();
    return indexes;
}

std::shared_ptr<const Catalogue::Indexes> Catalogue::indexesOf(const ProductRecords& products) {
    const qsizetype count = products.size();
    std::vector<Indexes> parts =
        sideBySide(count, [&products, count](qsizetype begin, qsizetype end) {
            // The first part has room for all: the others join it in order.
            return indexesOfPart(products, begin, end, begin == 0 ? count : end - begin);
        });
    // The first part is moved, not copied, and grows into the whole. This needs at least one part
    // even for zero products, which empty() asks for.
    auto indexes = std::make_shared<Indexes>(std::move(parts.front()));
    for (auto part = parts.cbegin() + 1; part != parts.cend(); ++part)
        indexes->append(*part);
    indexes->search.squeeze();
    return indexes;
}

// _products is declared before _indexes, so it is already filled when indexesOf reads it; swapping
// the declarations would break this.
Catalogue::Catalogue(ProductRecords products)
    : _products(std::move(products)), _indexes(indexesOf(_products)), _version(nextVersion()) {}

Catalogue::Catalogue(ProductRecords products, std::shared_ptr<const Indexes> indexes,
                     quint64 version)
    : _products(std::move(products)), _indexes(std::move(indexes)), _version(version) {}

// Keeping the version makes sameContent true between the two.
std::shared_ptr<const Catalogue> Catalogue::heldIn(ProductRecords sameProducts) const {
    return std::shared_ptr<const Catalogue>(
        new Catalogue(std::move(sameProducts), _indexes, _version), deleteOffThread);
}

std::shared_ptr<const Catalogue>
Catalogue::withChangedRecords(ProductRecords products, const QList<qsizetype>& changed) const {
    if (products.size() != size())
        return nullptr;
    for (const qsizetype position : changed) {
        // What each index holds of the product, before and after.
        Indexes before;
        Indexes after;
        before.add(ProductTexts::of(_products.text(position)));
        after.add(ProductTexts::of(products.text(position)));
        // Both sides are finished as in a full build, before they are compared.
        before.codes.finish();
        after.codes.finish();
        if (!(before == after))
            return nullptr;
    }
    return std::shared_ptr<const Catalogue>(
        new Catalogue(std::move(products), _indexes, nextVersion()), deleteOffThread);
}

std::shared_ptr<const Catalogue> Catalogue::empty() {
    static const auto none = std::make_shared<const Catalogue>(ProductRecords());
    return none;
}

std::optional<Catalogue::Found> Catalogue::findCode(const QString& code) const {
    const std::optional<CodeMatch> match = _indexes->codes.find(code, _products);
    if (!match)
        return std::nullopt;
    const QJsonObject product = this->product(match->product);
    // A negative variant means the code names the product itself; otherwise it is a position in
    // the "variants" list.
    if (match->variant < 0)
        return Found{product, std::nullopt};
    return Found{
        product,
        json::list(product.value(QStringLiteral("variants"))).at(match->variant).toObject()};
}

namespace {

QThreadPool& catalogueWorker() {
    static QThreadPool worker;
    worker.setMaxThreadCount(1); // versions are built in the order they were asked for
    return worker;
}

} // namespace

QFuture<std::shared_ptr<const Catalogue>> catalogueFor(ProductRecords products,
                                                       std::shared_ptr<const Catalogue> current) {
    return QtConcurrent::run(
        &catalogueWorker(), [products = std::move(products), current = std::move(current)] {
            if (current) {
                const std::optional<QList<qsizetype>> changed =
                    products.changedSince(current->products());
                // An empty list keeps the version, while no list at all leads to the full
                // comparison below.
                if (changed && changed->isEmpty())
                    return current->heldIn(products);
                if (changed) {
                    // A null result leaves this branch and reaches the full build at the end.
                    if (auto updated = current->withChangedRecords(products, *changed))
                        return updated;
                } else if (current->products() == products) {
                    return current->heldIn(products);
                }
            }
            return std::shared_ptr<const Catalogue>(new Catalogue(products), deleteOffThread);
        });
}

} // namespace kavenori
