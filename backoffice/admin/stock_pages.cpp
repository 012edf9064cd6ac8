/*
 * Draws one branch's stock as a table with a change form on every line, and applies the changes
 * those forms post. page() picks the branch, searches the products, turns each into lines through
 * stockLines() and puts the recent adjustments below. change() checks the posted fields, makes the
 * stock change and its audit entry in one transaction, then redirects back to the list. A refused
 * field or an out-of-range result goes through page() again with the problem as its notice. A
 * variant id of 0, or an empty variant uuid in a form, stands for the product itself.
 */
#include "backoffice/admin/stock_pages.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/store_choices.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/back_office.h"
#include "backoffice/catalogue/catalogue_search.h"
#include "backoffice/catalogue/cell_readers.h"
#include "backoffice/catalogue/stock_changes.h"
#include "backoffice/http/display_text.h"

#include <QJsonObject>
#include <QUrlQuery>

namespace kavenori::backoffice::admin {

namespace {

// Counts products, not table rows: a product with 4 variants fills at least 4 rows, so a page can
// be much longer than 25 lines.
constexpr int productsPerPage = 25;
constexpr int shownAdjustments = 50;
// The maxlength in changeForm() repeats this number by hand, so the two must change together.
// change() checks it again, since a limit in the form does not bind what is posted.
constexpr qsizetype maxReasonLength = 200;

// One row of the table. An empty variantUuid marks the product's own stock, and changeForm() posts
// it back in that form.
struct StockLine {
    QString productUuid, variantUuid;
    QString label, sku;
    qint64 quantity = 0;
};

// The product's own stock line, then one per variant; a variable product's own line
// only when it holds stock.
QList<StockLine> stockLines(const AdminContext& context, const ProductRow& product,
                            qint64 branchId) {
    QList<StockLine> lines;
    const QString title =
        titleIn(context.language, product.titleFr, product.titleAr, product.titleEn);
    const Database& database = context.office.database;
    Database::Rows own = database.run(
        QStringLiteral("SELECT quantity FROM stock WHERE branch_id = ? AND product_id = ? AND"
                       " variant_id = 0"),
        {branchId, product.id});
    // value(0) may be read only after next() has found a row; having no row counts as a stock of 0
    // below.
    const bool hasOwn = own.next();
    // A product without variants gets its line even with no stock row, so its first quantity can
    // be entered here. For one with variants, an own quantity of 5 or -5 adds a line labelled as
    // the product itself, while 0 or no row adds none.
    if (product.variantCount == 0 || (hasOwn && own.value(0).toLongLong() != 0))
        lines.append({product.uuid,
                      {},
                      product.variantCount == 0
                          ? title
                          : QStringLiteral("%1 — %2").arg(title, context.t(texts::productItself)),
                      product.sku,
                      hasOwn ? own.value(0).toLongLong() : 0});
    // The branch is matched in the join, not in WHERE, where it would drop the variants that have
    // no stock row at this branch. They stay in the list and COALESCE shows them as 0.
    Database::Rows variants = database.run(
        QStringLiteral("SELECT v.uuid, v.sku, v.size, v.color, COALESCE(s.quantity, 0) FROM"
                       " variants v LEFT JOIN stock s ON s.product_id = v.product_id AND"
                       " s.variant_id = v.id AND s.branch_id = ? WHERE v.product_id = ?"
                       " ORDER BY v.id"),
        {branchId, product.id});
    while (variants.next()) {
        QStringList parts{variants.value(2).toString(), variants.value(3).toString()};
        // Qt compares null and empty strings as equal, so this drops both: size M without a colour
        // gives "M" rather than "M / ".
        parts.removeAll(QString());
        // The two-argument arg() fills both places in one pass, so a "%1" inside a product's title
        // is not taken for a marker.
        lines.append({product.uuid, variants.value(0).toString(),
                      QStringLiteral("%1 — %2").arg(title, parts.join(QStringLiteral(" / "))),
                      variants.value(1).toString(), variants.value(4).toLongLong()});
    }
    return lines;
}

// Each line has its own form, posted to stockChange(). Markup goes through raw() and values
// through text(); keep to that when adding a field.
Html changeForm(const AdminContext& context, const StockLine& line, const QString& branchUuid,
                const QString& back) {
    Html form;
    form.raw("<form method=\"post\" action=\"/admin/stock/change\" class=\"inline\">");
    form += csrfField(context);
    // These fields tell change() which stock is meant and where to return. The names must match
    // the ones it reads.
    const std::pair<const char*, QString> hidden[] = {{"branch", branchUuid},
                                                      {"product", line.productUuid},
                                                      {"variant", line.variantUuid},
                                                      {"back", back}};
    for (const auto& [name, value] : hidden)
        form.raw("<input type=\"hidden\" name=\"")
            .raw(name)
            .raw("\" value=\"")
            .text(value)
            .raw("\">");
    // The first option, adjust, is what a browser preselects. change() tests for "set" alone, so
    // another mode value is handled as an adjustment.
    form.raw("<label><span class=\"visually-hidden\">")
        .text(context.t(texts::change))
        .raw("</span><select name=\"mode\"><option value=\"adjust\">")
        .text(context.t(texts::adjustBy))
        .raw("</option><option value=\"set\">")
        .text(context.t(texts::setTo))
        .raw("</option></select></label><label><span class=\"visually-hidden\">")
        .text(context.t(texts::quantity))
        .raw("</span><input type=\"text\" name=\"quantity\" inputmode=\"numeric\" size=\"6\""
             " required placeholder=\"")
        .text(context.t(texts::quantity))
        .raw("\"></label><label><span class=\"visually-hidden\">")
        .text(context.t(texts::reason))
        .raw("</span><input type=\"text\" name=\"reason\" maxlength=\"200\" required"
             " placeholder=\"")
        .text(context.t(texts::reason))
        .raw("\"></label><button type=\"submit\">")
        .text(context.t(texts::apply))
        .raw("</button></form>");
    return form;
}

// Lists at most shownAdjustments rows for the branch, whatever the product search above it has
// found.
Html adjustmentsTable(const AdminContext& context, qint64 branchId) {
    const QList<AdjustmentRow> rows =
        recentAdjustments(context.office.database, branchId, shownAdjustments);
    Html table;
    table.raw("<h2>").text(context.t(texts::recentAdjustments)).raw("</h2>");
    // Without rows the heading stays and a sentence takes the place of the table.
    if (rows.isEmpty())
        return table.raw("<p>").text(context.t(texts::noAdjustments)).raw("</p>");
    table.raw("<table><thead><tr>");
    table += columnHeadings(
        context,
        {{texts::when}, {texts::source}, {texts::product}, {texts::change, true}, {texts::reason}});
    table.raw("</tr></thead><tbody>");
    // A rise gets an explicit plus: 3 shows as "+3", and -2 keeps its own minus. The ltr direction
    // keeps the sign to the left of the digits in a right-to-left page.
    for (const AdjustmentRow& row : rows) {
        QStringList variant{row.size, row.color};
        variant.removeAll(QString());
        const QString title = titleIn(context.language, row.titleFr, row.titleAr, row.titleEn);
        table.raw("<tr><td>")
            .text(localTime(row.at))
            .raw("</td><td>")
            .text((row.fromRegister ? context.t(texts::fromRegister) : context.t(texts::fromAdmin))
                      .arg(row.source))
            .raw("</td><td>")
            .text(variant.isEmpty()
                      ? title
                      : QStringLiteral("%1 — %2").arg(title, variant.join(QStringLiteral(" / "))))
            .raw(" <span dir=\"ltr\" class=\"help\">")
            .text(row.sku)
            .raw("</span></td><td class=\"number\" dir=\"ltr\">")
            .text(row.delta > 0 ? u'+' + QString::number(row.delta) : QString::number(row.delta))
            .raw("</td><td>")
            .text(row.reason)
            .raw("</td></tr>");
    }
    return table.raw("</tbody></table>");
}

// Serves both the plain visit and a refused change. A non-empty problem becomes the notice and
// marks it as an error; the status is the caller's choice.
RouteAnswer page(AdminContext& context, const QString& problem, int status) {
    const QList<Choice> branches = branchChoices(context);
    // This has to come before branches.first() below, which needs a non-empty list.
    if (branches.isEmpty())
        return htmlPage(200, layout(context, context.t(texts::stockTitle), Html()));
    // A visit names the branch in the address, a posted change in its form. Looking at both keeps
    // the same branch on screen after a refusal.
    QString branchUuid = context.request.queryValue(QStringLiteral("branch"));
    if (branchUuid.isEmpty())
        branchUuid = context.form.value(QStringLiteral("branch"));
    std::optional<qint64> branch = branchNamed(context, branchUuid);
    // A missing or unknown branch falls back to the first choice. branchUuid is replaced too, so
    // that the selected option, the forms and the page links agree with the stock shown.
    if (!branch) {
        branchUuid = branches.first().value;
        branch = branchNamed(context, branchUuid);
    }
    ProductSearch search;
    search.query = context.request.queryValue(QStringLiteral("q")).left(200);
    // toInt() gives 0 for text that is not a number, so "abc", "0" and "-3" all lead to page 1.
    search.page = std::max(1, context.request.queryValue(QStringLiteral("page")).toInt());
    search.pageSize = productsPerPage;
    const ProductPageFound found = context.office.catalogueSearch.search(context.store.id, search);
    // The current address with its filters and page, which each form carries so that change() can
    // return to the same view.
    const QString back =
        context.request.path + u'?' + context.request.query.toString(QUrl::FullyEncoded);

    Html body;
    body.raw("<form method=\"get\" action=\"/admin/stock\" class=\"toolbar\" role=\"search\">");
    body += selectField(QStringLiteral("branch"), context.t(texts::branch), branches, branchUuid);
    body.raw("<label class=\"field\"><span>")
        .text(context.t(texts::searchHint))
        .raw("</span><input type=\"search\" name=\"q\" value=\"")
        .text(search.query)
        .raw("\"></label><button type=\"submit\">")
        .text(context.t(texts::show))
        .raw("</button></form>");
    body.raw("<table><thead><tr>");
    body += columnHeadings(context,
                           {{texts::product}, {texts::sku}, {texts::stock, true}, {texts::change}});
    body.raw("</tr></thead><tbody>");
    for (const ProductRow& product : found.rows)
        for (const StockLine& line : stockLines(context, product, *branch)) {
            body.raw("<tr><td>")
                .text(line.label)
                .raw("</td><td dir=\"ltr\">")
                .text(line.sku)
                .raw(line.quantity < 0 ? "</td><td class=\"number negative\">"
                                       : "</td><td class=\"number\">")
                .text(QString::number(line.quantity))
                .raw("</td><td>");
            body += changeForm(context, line, branchUuid, back);
            body.raw("</td></tr>");
        }
    body.raw("</tbody></table>");
    // Rounds up: 50 products give 74 / 25 = 2 pages, 51 give 75 / 25 = 3, and none give 0, which
    // leaves out the navigation.
    const int pages = int((found.total + productsPerPage - 1) / productsPerPage);
    if (pages > 1) {
        // Both links start from this query, so that moving between pages keeps the branch and the
        // search.
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("branch"), branchUuid);
        query.addQueryItem(QStringLiteral("q"), search.query);
        body.raw("<nav class=\"pages\">");
        if (search.page > 1) {
            QUrlQuery previous = query;
            previous.addQueryItem(QStringLiteral("page"), QString::number(search.page - 1));
            body.raw("<a rel=\"prev\" href=\"/admin/stock?")
                .text(previous.toString(QUrl::FullyEncoded))
                .raw("\">")
                .text(context.t(texts::previousPage))
                .raw("</a>");
        }
        body.raw("<span>")
            .text(context.t(texts::pageOf).arg(search.page).arg(pages))
            .raw("</span>");
        if (search.page < pages) {
            QUrlQuery next = query;
            next.addQueryItem(QStringLiteral("page"), QString::number(search.page + 1));
            body.raw("<a rel=\"next\" href=\"/admin/stock?")
                .text(next.toString(QUrl::FullyEncoded))
                .raw("\">")
                .text(context.t(texts::nextPage))
                .raw("</a>");
        }
        body.raw("</nav>");
    }
    body += adjustmentsTable(context, *branch);
    // A problem wins over the success notice. The latter depends on the done=stock that change()
    // adds to its redirect, not on anything stored.
    const QString notice = !problem.isEmpty()
                               ? problem
                               : (context.request.queryValue(QStringLiteral("done")) == u"stock"
                                      ? context.t(texts::stockChanged)
                                      : QString());
    return htmlPage(
        status, layout(context, context.t(texts::stockTitle), body, notice, !problem.isEmpty()));
}

// Works in a fixed order: find the records, check the input, write, redirect. Nothing is written
// until every field has passed.
RouteAnswer change(AdminContext& context) {
    const FormData& form = context.form;
    const std::optional<qint64> branch = branchNamed(context, form.value(QStringLiteral("branch")));
    const std::optional<ProductRef> product = context.office.catalogue.findInStore(
        context.store.id, form.value(QStringLiteral("product")).toLower());
    const QString variantUuid = form.value(QStringLiteral("variant"));
    // An empty uuid means the product itself, id 0. A missing product also takes this path, so
    // that product->id is not read; the check below then refuses it.
    const std::optional<qint64> variant =
        variantUuid.isEmpty() || !product
            ? std::optional<qint64>(0)
            : context.office.catalogue.variantOf(product->id, variantUuid.toLower());
    // One answer for all three, so it does not tell which of the records was not found.
    if (!branch || !product || !variant)
        return refusalPage(context.language, 404, context.t(texts::notFound));
    const bool set = form.value(QStringLiteral("mode")) == u"set";
    const std::variant<qint64, CatalogueProblem> quantity =
        wholeNumber(form.value(QStringLiteral("quantity")), true);
    const QString reason = form.value(QStringLiteral("reason")).trimmed();
    // The order matters: std::get throws if the variant holds a CatalogueProblem, so that case
    // must be ruled out first. Setting to 0 is accepted and adjusting by 0 is not; setting to -1
    // is refused here, while an adjustment of -1 goes on.
    QString problem;
    if (std::holds_alternative<CatalogueProblem>(quantity))
        problem = context.t(texts::fieldProblem)
                      .arg(context.t(texts::quantity), context.t(texts::problemNotWhole));
    else if (set && std::get<qint64>(quantity) < 0)
        problem = context.t(texts::stockBelowZero);
    else if (!set && std::get<qint64>(quantity) == 0)
        problem = context.t(texts::adjustmentZero);
    else if (reason.isEmpty() || displayTextFault(reason, maxReasonLength))
        problem = context.t(texts::reasonRequired);
    if (!problem.isEmpty())
        return page(context, problem, 422);

    BackOffice& office = context.office;
    // The members are filled by position. The set flag decides whether the quantity is the new
    // stock or the difference to it.
    const StockChange wanted{
        context.store.id,           *branch, product->id,           *variant, set,
        std::get<qint64>(quantity), reason,  context.session.userId};
    // Covers the stock change and the audit entry, so that neither is kept without the other.
    Database::Transaction transaction(office.database);
    const std::optional<StockChangeDone> done =
        changeStock(office.database, office.stock, office.feed, wanted);
    // No result means the change was not made; this leaves before the audit entry and the commit.
    if (!done)
        return page(context, context.t(texts::stockOutOfRange), 422);
    const QJsonObject subject{{QStringLiteral("branch"), form.value(QStringLiteral("branch"))},
                              {QStringLiteral("product"), product->uuid},
                              {QStringLiteral("variant"), variantUuid}};
    // For the product itself the subject ends in a slash, as in "uuid/". The entry takes its
    // before and after quantities from changeStock(), so an adjustment is recorded with the
    // resulting stock and not just the difference.
    office.audit.record({context.store.id, context.session.userId,
                         set ? QStringLiteral("stock.set") : QStringLiteral("stock.adjust"),
                         QStringLiteral("%1/%2").arg(product->uuid, variantUuid),
                         QJsonObject{{QStringLiteral("quantity"), done->before}},
                         QJsonObject{{QStringLiteral("quantity"), done->after},
                                     {QStringLiteral("reason"), reason},
                                     {QStringLiteral("where"), subject}}});
    transaction.commit();
    // The field comes from the form, so only addresses starting with the stock page's are
    // accepted; otherwise the target is the branch's first page.
    QString back = form.value(QStringLiteral("back"));
    if (!back.startsWith(u"/admin/stock"))
        back = QStringLiteral("/admin/stock?branch=") + form.value(QStringLiteral("branch"));
    QUrl target(back);
    QUrlQuery query(target);
    // After an earlier change the address already holds done=stock. Removing it first keeps a
    // single one, however many changes follow each other.
    query.removeAllQueryItems(QStringLiteral("done"));
    query.addQueryItem(QStringLiteral("done"), QStringLiteral("stock"));
    target.setQuery(query);
    // A redirect rather than a page, so that reloading the result does not post the change again.
    return redirectTo(target.toString(QUrl::FullyEncoded));
}

} // namespace

RouteAnswer stockPage(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Stock,
                     [](AdminContext& context) { return page(context, {}, 200); });
}

RouteAnswer stockChange(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Stock, change);
}

} // namespace kavenori::backoffice::admin
