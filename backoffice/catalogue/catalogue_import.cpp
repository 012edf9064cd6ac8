/*
 * Turns a CSV file into a plan of product and variant changes for one store, then either reports
 * the plan or writes it. makePlan reads the header, loads the store's rows into hashes once, and
 * lets Planner compare the lines with them: product lines first, then variant lines, which attach
 * to planned products. Problems are collected rather than thrown, and a plan holding one is not
 * written. Planner does no database work; write() carries out the plan and relies on its ids and
 * changed flags, so both must agree on id 0 meaning a new row and an empty optional meaning "leave
 * alone".
 */
#include "backoffice/catalogue/catalogue_import.h"

#include "backoffice/catalogue/cell_readers.h"
#include "backoffice/catalogue/change_feed.h"
#include "backoffice/catalogue/code_book.h"
#include "backoffice/catalogue/csv_table.h"
#include "backoffice/catalogue/office_catalogue.h"
#include "backoffice/catalogue/product_keys.h"
#include "backoffice/catalogue/stock_book.h"
#include "backoffice/database/database.h"
#include "backoffice/identifiers.h"

#include <QHash>
#include <QJsonDocument>
#include <QSet>

#include <array>

namespace kavenori::backoffice {

namespace {

// The values index columnNames() and Header::at, not positions in the file. Adding a column means
// changing this list, columnCount and the names together, in the same order.
enum Column { Sku, Barcode, TitleFr, TitleAr, TitleEn, Price, Stock, ParentSku, Size, Color };
constexpr int columnCount = 10;

// In the order of Column: readHeader turns the position of a matched name into the enum value, and
// problems use the same names to tell the user which column is meant.
const std::array<QString, columnCount>& columnNames() {
    static const std::array<QString, columnCount> names{
        QStringLiteral("sku"),           QStringLiteral("barcode"),   QStringLiteral("titleFr"),
        QStringLiteral("titleAr"),       QStringLiteral("titleEn"),   QStringLiteral("price"),
        QStringLiteral("stockQuantity"), QStringLiteral("parentSku"), QStringLiteral("size"),
        QStringLiteral("color")};
    return names;
}

// readHeader refuses a file without these, so the planner takes sku, titleFr and price from a
// product's line with no fallback to the stored values.
constexpr std::array requiredColumns{Sku, TitleFr, Price};

struct Header {
    std::array<qsizetype, columnCount> at{}; // -1: not in the file
    QStringList ignored;
};

// A product row as stored, kept so that a line can be compared field by field with it. Archived
// rows are loaded too, which is how their sku can be found again.
struct ExistingProduct {
    qint64 id = 0;
    QString uuid, titleFr, titleAr, titleEn, sku, barcode;
    qint64 price = 0;
    bool variable = false;
    bool archived = false;
};

struct ExistingVariant {
    qint64 id = 0;
    qint64 productId = 0;
    QString sku, barcode, size, color;
    // Empty when the column is NULL, which stands for the product's price; 0 is a price of its
    // own.
    std::optional<qint64> price;
};

using StockKey = QPair<qint64, qint64>; // product, variant (noVariant for its own)

// What the store holds, read once.
struct StoreState {
    // Keys here come from codeKey, so lookups must pass through it too. Blank skus are not
    // indexed, and such a product cannot be matched by a line.
    QHash<QString, qint64> productBySku; // sku key
    QHash<qint64, ExistingProduct> products;
    QHash<QString, qint64> variantBySku;
    QHash<qint64, ExistingVariant> variants;
    // Products and variants share this one space of barcodes; a holder with variant id 0 is the
    // product itself.
    QHash<QString, CodeHolder> barcodes;
    QHash<StockKey, qint64> stock; // at the branch
};

// The complete values a variant will have after the import, not just the differences, because the
// UPDATE in write() sets all its columns.
struct PlannedVariant {
    int line = 0;
    qint64 id = 0; // 0: new
    QString sku, barcode, size, color;
    std::optional<qint64> price;
    // Empty when the cell is blank or equals the branch's present stock; a value is written as it
    // is. It does not count towards `changed`.
    std::optional<qint64> stock;
    bool changed = false;
};

// A product as it will stand after the import. It may come from its own line, or be copied from
// the store by parentOf because variant lines name it, in which case `changed` starts false.
struct PlannedProduct {
    int line = 0;
    qint64 id = 0; // 0: new
    QString uuid;
    QString titleFr, titleAr, titleEn, sku, barcode;
    qint64 price = 0;
    bool variable = false;
    std::optional<qint64> stock;
    QList<PlannedVariant> variants;
    bool changed = false; // its own fields (or archived: it comes back)
};

struct Plan {
    ImportReport report;
    QList<PlannedProduct> products; // in the order of their lines
};

// A column missing from the file and a line too short to reach it both read as empty; given()
// tells the first case apart. Price and stock skip unguardedCell and reach number() as they were
// read.
QString cell(const CsvRecord& record, const Header& header, Column column) {
    const qsizetype at = header.at[column];
    if (at < 0 || at >= record.fields.size())
        return QStringLiteral("");
    const QString value = record.fields[at];
    const bool text = column != Price && column != Stock;
    return text ? unguardedCell(value) : value;
}

// Looks at the header, not at the line. With a titleEn column present, an empty cell erases the
// stored English title; without the column the stored title is kept.
bool given(const Header& header, Column column) {
    return header.at[column] >= 0;
}

// `problems` must be empty on entry, since the result is given only if it is still empty at the
// end. All missing required columns are reported together.
std::optional<Header> readHeader(const CsvRecord& record, FieldProblems* problems) {
    Header header;
    header.at.fill(-1);
    for (qsizetype i = 0; i < record.fields.size(); ++i) {
        const QString name = record.fields[i].trimmed();
        const auto known =
            std::find_if(columnNames().begin(), columnNames().end(), [&](const QString& column) {
                return column.compare(name, Qt::CaseInsensitive) == 0;
            });
        if (known == columnNames().end()) {
            // A nameless column, such as one left by a trailing semicolon, is passed over without
            // a warning.
            if (!name.isEmpty())
                header.ignored.append(name);
            continue;
        }
        qsizetype& at = header.at[size_t(known - columnNames().begin())];
        // The first column of a name wins. For "sku;price;SKU" the sku is read from position 0 and
        // the third column is listed as ignored.
        if (at < 0)
            at = i;
        else
            header.ignored.append(name);
    }
    for (const Column column : requiredColumns)
        if (header.at[column] < 0)
            problems->append(
                {record.line, columnNames()[column], CatalogueProblem::MissingColumn, {}});
    return problems->isEmpty() ? std::optional(header) : std::nullopt;
}

// Loads the store's products, variants and the branch's stock in three queries, so that a line
// costs hash lookups rather than queries. There is no filter on `deleted`: an archived product can
// be brought back by its sku, and its barcode still counts as taken.
StoreState readStore(const Database& database, const ImportTarget& target) {
    StoreState state;
    Database::Rows products = database.run(
        QStringLiteral("SELECT id, uuid, title_fr, title_ar, title_en, sku, barcode, price,"
                       " product_type, deleted FROM products WHERE store_id = ?"),
        {target.storeId});
    while (products.next()) {
        ExistingProduct product{products.value(0).toLongLong(),
                                products.value(1).toString(),
                                products.value(2).toString(),
                                products.value(3).toString(),
                                products.value(4).toString(),
                                products.value(5).toString(),
                                products.value(6).toString(),
                                products.value(7).toLongLong(),
                                products.value(8).toString() == u"variable",
                                products.value(9).toInt() != 0};
        if (!product.sku.trimmed().isEmpty())
            state.productBySku.insert(codeKey(product.sku), product.id);
        if (!product.barcode.trimmed().isEmpty())
            state.barcodes.insert(codeKey(product.barcode), {product.id, 0});
        state.products.insert(product.id, product);
    }
    Database::Rows variants = database.run(
        QStringLiteral("SELECT v.id, v.product_id, v.sku, v.barcode, v.size, v.color, v.price FROM"
                       " variants v JOIN products p ON p.id = v.product_id WHERE p.store_id = ?"),
        {target.storeId});
    while (variants.next()) {
        // isNull is asked before toLongLong, which would read NULL as 0 and turn "the product's
        // price" into a price of zero.
        ExistingVariant variant{variants.value(0).toLongLong(),
                                variants.value(1).toLongLong(),
                                variants.value(2).toString(),
                                variants.value(3).toString(),
                                variants.value(4).toString(),
                                variants.value(5).toString(),
                                variants.isNull(6) ? std::nullopt
                                                   : std::optional(variants.value(6).toLongLong())};
        if (!variant.sku.trimmed().isEmpty())
            state.variantBySku.insert(codeKey(variant.sku), variant.id);
        if (!variant.barcode.trimmed().isEmpty())
            state.barcodes.insert(codeKey(variant.barcode), {variant.productId, variant.id});
        state.variants.insert(variant.id, variant);
    }
    Database::Rows stock = database.run(
        QStringLiteral("SELECT product_id, variant_id, quantity FROM stock WHERE branch_id = ?"),
        {target.branchId});
    while (stock.next())
        state.stock.insert({stock.value(0).toLongLong(), stock.value(1).toLongLong()},
                           stock.value(2).toLongLong());
    return state;
}

// Reads a file's lines into a plan, with every problem found.
class Planner {
public:
    // `variantSkus`: the keys of every variant line's sku in the file.
    Planner(const StoreState& store, const Header& header, QSet<QString> variantSkus)
        : _store(store), _header(header), _fileVariantSkus(std::move(variantSkus)) {}

    void readProductLine(const CsvRecord& record);
    void readVariantLine(const CsvRecord& record);
    Plan finish(FieldProblems problems, int lines);

private:
    QString text(const CsvRecord& record, Column column, qsizetype maxLength, bool required);
    std::optional<qint64> number(const CsvRecord& record, Column column, bool required);
    QString describe(qint64 productId) const;
    // Checks a barcode given to `self` against the store and the file.
    void claimBarcode(const CsvRecord& record, const QString& barcode, const CodeHolder& self,
                      const QString& fileOwner);
    // The index in _planned of the product of this sku: read from the file, or added for
    // an existing one; none with a problem recorded.
    std::optional<qsizetype> parentOf(const CsvRecord& record, const QString& parentSku);

    // Both references must outlive the planner. The store is not modified while planning, so
    // pointers taken into its hashes stay valid through a line.
    const StoreState& _store;
    const Header& _header;
    FieldProblems _problems;
    // Callers keep an index into this list rather than a pointer across calls, because appending
    // can move the elements.
    QList<PlannedProduct> _planned;
    QHash<QString, qsizetype> _plannedBySku; // product sku key → index in _planned
    QHash<QString, int> _skuLines;           // every sku of the file → its first line
    // Lets parentOf tell a parent whose own line was refused from one that does not exist.
    QSet<QString> _fileProductSkus;          // product lines' skus, read or refused
    QSet<QString> _fileVariantSkus;
    QHash<QString, QPair<int, QString>> _barcodeLines; // barcode → first line, owner's sku
};

// Reads all the cells before the first return, so that one pass reports the bad title, price and
// stock of a line together. The product joins the plan only if the line added no problem, which is
// what `before` is compared for.
void Planner::readProductLine(const CsvRecord& record) {
    const int before = int(_problems.size());
    const QString sku = text(record, Sku, maxCodeLength, true);
    const QString titleFr = text(record, TitleFr, maxTitleLength, true);
    const QString titleAr = text(record, TitleAr, maxTitleLength, false);
    const QString titleEn = text(record, TitleEn, maxTitleLength, false);
    const QString barcode = text(record, Barcode, maxCodeLength, false);
    const std::optional<qint64> price = number(record, Price, true);
    const std::optional<qint64> stock = number(record, Stock, false);
    for (const Column column : {Size, Color})
        if (!cell(record, _header, column).trimmed().isEmpty())
            _problems.append(
                {record.line, columnNames()[column], CatalogueProblem::NotForProduct, {}});
    // text() has already recorded why the sku is empty, and without a key nothing further can be
    // checked.
    if (sku.isEmpty())
        return;
    const QString key = codeKey(sku);
    if (const auto first = _skuLines.constFind(key); first != _skuLines.constEnd()) {
        _problems.append({record.line, columnNames()[Sku], CatalogueProblem::SkuRepeated,
                          QString::number(*first)});
        return;
    }
    // Registered before the remaining checks: if this line is refused later, its variants still
    // find the sku in _fileProductSkus and do not each report an unknown parent.
    _skuLines.insert(key, record.line);
    _fileProductSkus.insert(key);
    // Products and variants share one space of skus, so a product cannot take the sku of a stored
    // variant. readVariantLine makes the opposite check.
    if (const auto variant = _store.variantBySku.constFind(key);
        variant != _store.variantBySku.constEnd()) {
        _problems.append({record.line, columnNames()[Sku], CatalogueProblem::SkuTaken,
                          describe(_store.variants.value(*variant).productId)});
        return;
    }

    PlannedProduct product;
    product.line = record.line;
    const auto existing = _store.productBySku.constFind(key);
    // The second lookup always finds its entry, because readStore puts a product into `products`
    // whenever it indexes its sku.
    const ExistingProduct* was = existing == _store.productBySku.constEnd()
                                     ? nullptr
                                     : &*_store.products.constFind(*existing);
    // Starts from the stored values of the optional columns, which the file's columns then replace
    // where they exist. `variable` is carried over as well: a product that sells by variant stays
    // so even if the file has none of its variants.
    if (was) {
        product.id = was->id;
        product.uuid = was->uuid;
        product.titleAr = was->titleAr;
        product.titleEn = was->titleEn;
        product.barcode = was->barcode;
        product.variable = was->variable;
    }
    product.sku = sku;
    product.titleFr = titleFr;
    if (given(_header, TitleAr))
        product.titleAr = titleAr;
    if (given(_header, TitleEn))
        product.titleEn = titleEn;
    if (given(_header, Barcode))
        product.barcode = barcode;
    // The 0 never reaches the plan: a required number without a value has recorded a problem, and
    // the line is dropped below.
    product.price = price.value_or(0);
    // Stock is written only where it changes (no row reads as 0).
    if (stock && (!was || _store.stock.value({was->id, noVariant}, 0) != *stock))
        product.stock = stock;
    // A stored barcode kept because the file has no such column is not claimed; only barcodes
    // written in the file are checked.
    if (given(_header, Barcode) && !barcode.isEmpty())
        claimBarcode(record, barcode, {product.id, 0}, sku);
    if (int(_problems.size()) > before)
        return;
    // The sku was matched by its key, so its text is compared too and the file's spelling replaces
    // the stored one. An archived product counts as changed even with equal fields, since the
    // UPDATE that follows from it sets deleted to 0.
    product.changed = !was || was->archived || was->sku != product.sku ||
                      was->titleFr != product.titleFr || was->titleAr != product.titleAr ||
                      was->titleEn != product.titleEn || was->barcode != product.barcode ||
                      was->price != product.price;
    _plannedBySku.insert(key, _planned.size());
    _planned.append(product);
}

// Needs all product lines to have been read, so that parentOf can find the parents. Like
// readProductLine, it reads every cell it uses first and adds nothing to the plan if the line has
// a problem.
void Planner::readVariantLine(const CsvRecord& record) {
    const int before = int(_problems.size());
    const QString parentSku = text(record, ParentSku, maxCodeLength, true);
    const QString sku = text(record, Sku, maxCodeLength, true);
    const QString barcode = text(record, Barcode, maxCodeLength, false);
    const QString size = text(record, Size, maxVariantTextLength, false);
    const QString color = text(record, Color, maxVariantTextLength, false);
    // A blank price is valid here, unlike on a product's line, so number() is called only when
    // there is something to read.
    const bool priceGiven = !cell(record, _header, Price).trimmed().isEmpty();
    const std::optional<qint64> price = priceGiven ? number(record, Price, true) : std::nullopt;
    const std::optional<qint64> stock = number(record, Stock, false);
    if (sku.isEmpty())
        return;
    const QString key = codeKey(sku);
    if (const auto first = _skuLines.constFind(key); first != _skuLines.constEnd()) {
        _problems.append({record.line, columnNames()[Sku], CatalogueProblem::SkuRepeated,
                          QString::number(*first)});
        return;
    }
    _skuLines.insert(key, record.line);
    const std::optional<qsizetype> parent = parentOf(record, parentSku);
    if (!parent)
        return;
    // The reference is taken after parentOf, which may append to _planned; nothing below appends
    // to that list, so it stays valid to the end.
    PlannedProduct& product = _planned[*parent];

    PlannedVariant variant;
    variant.line = record.line;
    const ExistingVariant* was = nullptr;
    if (const auto existing = _store.variantBySku.constFind(key);
        existing != _store.variantBySku.constEnd()) {
        was = &*_store.variants.constFind(*existing);
        // A variant is not moved between products. If it belongs to product 7 and the line names
        // product 9, the line is refused; a parent that is new has id 0, so a stored variant
        // cannot match it either.
        if (was->productId != product.id) {
            _problems.append({record.line, columnNames()[Sku], CatalogueProblem::VariantElsewhere,
                              describe(was->productId)});
            return;
        }
        variant.id = was->id;
        variant.barcode = was->barcode;
        variant.size = was->size;
        variant.color = was->color;
    } else if (const auto holder = _store.productBySku.constFind(key);
               holder != _store.productBySku.constEnd()) {
        _problems.append(
            {record.line, columnNames()[Sku], CatalogueProblem::SkuTaken, describe(*holder)});
        return;
    }
    variant.sku = sku;
    if (given(_header, Barcode))
        variant.barcode = barcode;
    if (given(_header, Size))
        variant.size = size;
    if (given(_header, Color))
        variant.color = color;
    // A blank cell removes a price the variant had: stored 1200 becomes NULL, and the variant
    // counts as changed.
    variant.price = priceGiven ? price : std::nullopt;
    if (!priceGiven && was && !given(_header, Price))
        variant.price = was->price;
    if (stock && (!was || _store.stock.value({product.id, was->id}, 0) != *stock))
        variant.stock = stock;
    // A new variant claims with id -1 because 0 would mean the product itself, and the parent's
    // own barcode would then pass as the variant's.
    if (given(_header, Barcode) && !barcode.isEmpty())
        claimBarcode(record, barcode, {product.id, variant.id == 0 ? -1 : variant.id}, sku);
    if (int(_problems.size()) > before)
        return;
    variant.changed = !was || was->sku != variant.sku || was->barcode != variant.barcode ||
                      was->size != variant.size || was->color != variant.color ||
                      was->price != variant.price;
    // The first variant turns a simple product into a variable one. Marking it changed is what
    // makes write() store the new type when nothing else of the product differs; it waits until
    // the line is accepted.
    if (!product.variable) {
        product.variable = true;
        product.changed = true;
    }
    product.variants.append(variant);
}

// Looks first among planned products, then at refused lines and variants, and last in the store. A
// product found only in the store is added to the plan with its stored values, so later variant
// lines of the same parent reuse that entry.
std::optional<qsizetype> Planner::parentOf(const CsvRecord& record, const QString& parentSku) {
    // text() has already recorded the problem for an empty parent sku.
    if (parentSku.isEmpty())
        return std::nullopt;
    const QString key = codeKey(parentSku);
    if (const auto planned = _plannedBySku.constFind(key); planned != _plannedBySku.constEnd())
        return *planned;
    if (_fileProductSkus.contains(key))
        return std::nullopt; // its own line has a problem, which is enough
    // The file's variant skus were gathered beforehand, so a parent that is itself a variant
    // further down is recognised too.
    if (_fileVariantSkus.contains(key) || _store.variantBySku.contains(key)) {
        _problems.append(
            {record.line, columnNames()[ParentSku], CatalogueProblem::ParentIsVariant, parentSku});
        return std::nullopt;
    }
    const auto existing = _store.productBySku.constFind(key);
    if (existing == _store.productBySku.constEnd()) {
        _problems.append(
            {record.line, columnNames()[ParentSku], CatalogueProblem::ParentUnknown, parentSku});
        return std::nullopt;
    }
    const ExistingProduct& was = *_store.products.constFind(*existing);
    PlannedProduct product;
    product.line = record.line;
    product.id = was.id;
    product.uuid = was.uuid;
    product.titleFr = was.titleFr;
    product.titleAr = was.titleAr;
    product.titleEn = was.titleEn;
    product.sku = was.sku;
    product.barcode = was.barcode;
    product.price = was.price;
    product.variable = was.variable;
    // The product has no line of its own here, so it is rewritten only if gaining a variant
    // changes its type.
    product.changed = false;
    _plannedBySku.insert(key, _planned.size());
    _planned.append(product);
    return _planned.size() - 1;
}

// Checks in two steps: no other line of the file may have given this barcode, and in the store it
// must be free or already belong to `self`. The store is compared as it stood before the import,
// so a barcode that another line would free still counts as taken.
void Planner::claimBarcode(const CsvRecord& record, const QString& barcode, const CodeHolder& self,
                           const QString& fileOwner) {
    const QString key = codeKey(barcode);
    if (const auto first = _barcodeLines.constFind(key); first != _barcodeLines.constEnd()) {
        _problems.append({record.line, columnNames()[Barcode], CatalogueProblem::BarcodeRepeated,
                          QString::number(first->first)});
        return;
    }
    _barcodeLines.insert(key, {record.line, fileOwner});
    const auto holder = _store.barcodes.constFind(key);
    if (holder == _store.barcodes.constEnd())
        return;
    // Product 7 giving its own barcode again matches the holder {7, 0} and passes. A new product
    // is {0, 0} and a new variant of it or of product 7 has variant id -1, so neither can own a
    // stored barcode.
    const bool ownProduct = self.variantId == 0 && self.productId != 0 && *holder == self;
    const bool ownVariant = self.variantId > 0 && *holder == self;
    if (!ownProduct && !ownVariant)
        _problems.append({record.line, columnNames()[Barcode], CatalogueProblem::BarcodeTaken,
                          describe(holder->productId)});
}

// Returns an empty text after recording a problem, so a caller testing isEmpty() handles a refused
// cell and a missing one alike. A refused cell returns before the Required check and gets one
// problem, not two.
QString Planner::text(const CsvRecord& record, Column column, qsizetype maxLength, bool required) {
    const std::variant<QString, CatalogueProblem> read =
        plainText(cell(record, _header, column), maxLength);
    if (const auto* problem = std::get_if<CatalogueProblem>(&read)) {
        _problems.append(
            {record.line, columnNames()[column], *problem,
             *problem == CatalogueProblem::TooLong ? QString::number(maxLength) : QString()});
        return {};
    }
    const QString value = std::get<QString>(read);
    if (required && value.isEmpty())
        _problems.append({record.line, columnNames()[column], CatalogueProblem::Required, {}});
    return value;
}

// An empty result has two meanings: for an optional column the cell may just be blank, while for a
// required one a problem has been recorded. A blank required cell is left to wholeNumber to judge.
std::optional<qint64> Planner::number(const CsvRecord& record, Column column, bool required) {
    const QString value = cell(record, _header, column);
    if (!required && value.trimmed().isEmpty())
        return std::nullopt;
    const std::variant<qint64, CatalogueProblem> read = wholeNumber(value, false);
    if (const auto* problem = std::get_if<CatalogueProblem>(&read)) {
        _problems.append({record.line, columnNames()[column], *problem, {}});
        return std::nullopt;
    }
    return std::get<qint64>(read);
}

QString Planner::describe(qint64 productId) const {
    const ExistingProduct product = _store.products.value(productId);
    // Both texts go into a single arg call, so a "%2" inside the sku is not mistaken for a
    // placeholder. A product without a French title is named by its sku alone.
    return product.titleFr.isEmpty() ? product.sku
                                     : QStringLiteral("%1 (%2)").arg(product.sku, product.titleFr);
}

// Call once, after all the lines. Refused lines are missing from the product and variant counts,
// though `lines` includes them.
Plan Planner::finish(FieldProblems problems, int lines) {
    Plan plan;
    plan.report.problems = problems + _problems;
    // Product lines were read before variant lines, so the problems are not yet in the file's
    // order.
    std::sort(plan.report.problems.begin(), plan.report.problems.end(),
              [](const FieldProblem& a, const FieldProblem& b) { return a.line < b.line; });
    plan.report.ignoredColumns = _header.ignored;
    ImportCounts& counts = plan.report.counts;
    counts.lines = lines;
    for (const PlannedProduct& product : std::as_const(_planned)) {
        const bool variantsChanged =
            std::any_of(product.variants.begin(), product.variants.end(),
                        [](const PlannedVariant& variant) { return variant.changed; });
        // Stock is counted apart: a product whose stock alone goes from 3 to 5 adds one to
        // productsUnchanged and one to stockSet. A changed variant makes its existing product
        // count as updated.
        if (product.id == 0)
            ++counts.productsCreated;
        else if (product.changed || variantsChanged)
            ++counts.productsUpdated;
        else
            ++counts.productsUnchanged;
        counts.stockSet += product.stock ? 1 : 0;
        for (const PlannedVariant& variant : product.variants) {
            counts.variantsCreated += variant.id == 0 ? 1 : 0;
            counts.variantsUpdated += variant.id != 0 && variant.changed ? 1 : 0;
            counts.stockSet += variant.stock ? 1 : 0;
        }
    }
    plan.products = _planned;
    return plan;
}

// Problems with the file as a whole or its header return at once, with no products and zero
// counts; problems in the lines are gathered to the end. It only reads the database, so preview
// and import can share it.
Plan makePlan(const Database& database, const ImportTarget& target, const QByteArray& file) {
    Plan failed;
    const CsvReading reading = readCsv(file);
    if (!reading.table) {
        const CatalogueProblem problem = reading.problem.kind == CsvProblem::Kind::NotUtf8
                                             ? CatalogueProblem::NotUtf8
                                         : reading.problem.kind == CsvProblem::Kind::UnclosedQuote
                                             ? CatalogueProblem::UnclosedQuote
                                             : CatalogueProblem::EmptyFile;
        failed.report.problems.append({reading.problem.line, {}, problem, {}});
        return failed;
    }
    const QList<CsvRecord>& records = reading.table->records;
    // Record 0 is the header, so index maxImportLines is the last line accepted and the next index
    // is the first one too many, which is the line reported.
    if (records.size() - 1 > maxImportLines) {
        failed.report.problems.append({records[maxImportLines + 1].line,
                                       {},
                                       CatalogueProblem::TooManyRows,
                                       QString::number(maxImportLines)});
        return failed;
    }
    FieldProblems headerProblems;
    // Relies on a table that was read having at least one record.
    const std::optional<Header> header = readHeader(records.first(), &headerProblems);
    if (!header) {
        failed.report.problems = headerProblems;
        return failed;
    }
    const StoreState store = readStore(database, target);
    // Gathered before any line is planned, from the raw cells, so it also covers variant lines
    // that will be refused.
    QSet<QString> variantSkus;
    for (qsizetype i = 1; i < records.size(); ++i)
        if (!cell(records[i], *header, ParentSku).trimmed().isEmpty())
            variantSkus.insert(codeKey(cell(records[i], *header, Sku)));
    Planner planner(store, *header, variantSkus);
    // Two passes let a variant's line stand above its product's line. A parentSku of spaces alone
    // makes a product line, and all three loops must apply that same test.
    for (qsizetype i = 1; i < records.size(); ++i)
        if (cell(records[i], *header, ParentSku).trimmed().isEmpty())
            planner.readProductLine(records[i]);
    for (qsizetype i = 1; i < records.size(); ++i)
        if (!cell(records[i], *header, ParentSku).trimmed().isEmpty())
            planner.readVariantLine(records[i]);
    return planner.finish({}, int(records.size() - 1));
}

// Used when a product is inserted, where the planned variants are all it has. The qualified call
// is needed because this function hides the one of the same name that takes a list.
QString searchTextOf(const PlannedProduct& product) {
    QStringList texts{product.titleFr, product.titleAr, product.titleEn, product.sku,
                      product.barcode};
    for (const PlannedVariant& variant : product.variants)
        texts << variant.sku << variant.barcode;
    return backoffice::searchTextOf(texts);
}

// Texts are never stored as null, even when the file has no such column.
QString text(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

// A null QVariant is bound as SQL NULL, which readStore reads back as "the product's price".
QVariant priceOrNull(const std::optional<qint64>& price) {
    return price ? QVariant(*price) : QVariant();
}

QString compactJson(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Writes one planned product; returns its id when something of it changed.
std::optional<qint64> write(const Database& database, const OfficeCatalogue& catalogue,
                            const StockBook& stock, const ImportTarget& target,
                            const PlannedProduct& product, const QString& now,
                            ImportReport* report) {
    // Wider than `changed`: writing stock also makes the product one to announce, although it adds
    // no entry to updatedProducts.
    bool touched = product.changed;
    qint64 id = product.id;
    QString before;
    const bool existed = id != 0;
    const bool variantsChanged =
        std::any_of(product.variants.begin(), product.variants.end(),
                    [](const PlannedVariant& variant) { return variant.changed; });
    // The audit record must be read before the first write below, or it would show the new values.
    if (existed && (product.changed || variantsChanged))
        before = compactJson(catalogue.auditRecord(id));
    const QString type = product.variable ? QStringLiteral("variable") : QStringLiteral("simple");
    if (!existed) {
        // The product goes in before its variants, whose rows and stock need its new id.
        id = database.insert(
            QStringLiteral("INSERT INTO products (uuid, store_id, title_fr, title_ar, title_en,"
                           " sku, barcode, price, product_type, updated_at, search_text, sku_key,"
                           " barcode_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {newUuid(), target.storeId, text(product.titleFr), text(product.titleAr),
             text(product.titleEn), text(product.sku), text(product.barcode), product.price, type,
             now, searchTextOf(product), codeKey(product.sku), codeKey(product.barcode)});
    } else if (product.changed) {
        // Leaves search_text and the key columns alone; refreshProductKeys is called for them
        // after the variants are written.
        database.change(QStringLiteral("UPDATE products SET title_fr = ?, title_ar = ?,"
                                       " title_en = ?, sku = ?, barcode = ?, price = ?,"
                                       " product_type = ?, updated_at = ?, deleted = 0"
                                       " WHERE id = ?"),
                        {text(product.titleFr), text(product.titleAr), text(product.titleEn),
                         text(product.sku), text(product.barcode), product.price, type, now, id});
    }
    // Goes through the variants of the file only. Stored variants that the file does not mention
    // are neither deleted nor altered.
    for (const PlannedVariant& variant : product.variants) {
        qint64 variantId = variant.id;
        if (variantId == 0) {
            variantId = database.insert(
                QStringLiteral("INSERT INTO variants (uuid, product_id, sku, barcode, size, color,"
                               " price, sku_key, barcode_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {newUuid(), id, text(variant.sku), text(variant.barcode), text(variant.size),
                 text(variant.color), priceOrNull(variant.price), codeKey(variant.sku),
                 codeKey(variant.barcode)});
        } else if (variant.changed) {
            database.change(QStringLiteral("UPDATE variants SET sku = ?, barcode = ?, size = ?,"
                                           " color = ?, price = ?, sku_key = ?, barcode_key = ?"
                                           " WHERE id = ?"),
                            {text(variant.sku), text(variant.barcode), text(variant.size),
                             text(variant.color), priceOrNull(variant.price), codeKey(variant.sku),
                             codeKey(variant.barcode), variantId});
        }
        touched = touched || variant.changed;
        if (variant.stock) {
            // Uses variantId rather than variant.id, which is still 0 for a variant inserted just
            // above.
            stock.write(target.branchId, id, variantId, *variant.stock);
            touched = true;
        }
    }
    if (product.stock) {
        stock.write(target.branchId, id, noVariant, *product.stock);
        touched = true;
    }
    // The same condition as for `before`, so both records of an entry are filled. This follows the
    // variants' writes, so that the keys and the second record take them in; new products are not
    // listed.
    if (existed && (product.changed || variantsChanged)) {
        refreshProductKeys(database, id);
        report->updatedProducts.append(
            {product.uuid, before, compactJson(catalogue.auditRecord(id))});
    }
    return touched ? std::optional(id) : std::nullopt;
}

} // namespace

// Takes no store lock and keeps nothing, so importCatalogue plans again and may find a different
// result. updatedProducts stays empty, as only write() fills it.
ImportReport previewImport(const Database& database, const ImportTarget& target,
                           const QByteArray& file) {
    return makePlan(database, target, file).report;
}

ImportReport importCatalogue(const Database& database, const ChangeFeed& feed,
                             const StockBook& stock, const ImportTarget& target,
                             const QByteArray& file) {
    Database::Transaction transaction(database);
    // Locking comes before planning: the plan's ids and comparisons are used for the writes, so
    // they must be read under the lock and in the same transaction.
    feed.lockStore(target.storeId);
    Plan plan = makePlan(database, target, file);
    // Returns before anything has been written and without a commit.
    if (!plan.report.problems.isEmpty())
        return plan.report;
    const OfficeCatalogue catalogue(database, feed);
    // One timestamp for the whole import, so all the product rows it inserts or updates carry the
    // same updated_at.
    const QString now = timestampNow();
    QList<qint64> changed;
    for (const PlannedProduct& product : std::as_const(plan.products))
        if (const std::optional<qint64> id =
                write(database, catalogue, stock, target, product, now, &plan.report))
            changed.append(*id);
    // Called before the commit, inside the transaction, with the products that write() touched,
    // including those where only stock moved. The list is empty when the file changes nothing.
    feed.productsChanged(target.storeId, changed);
    transaction.commit();
    return plan.report;
}

} // namespace kavenori::backoffice
