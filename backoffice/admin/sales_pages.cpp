/*
 * Runs the sales report queries and writes their rows out as HTML. Each public function hands a
 * page builder to adminPage() with Section::Sales, and the builder takes the store, language and
 * request from the AdminContext it receives. The list keeps its filter in the address, and its
 * page links carry that filter along. Its rows lead to the single-sale page by uuid, and that page
 * links back to the list by day.
 */
#include "backoffice/admin/sales_pages.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/report_parts.h"
#include "backoffice/admin/store_choices.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/back_office.h"
#include "backoffice/reports/sales_report.h"

#include <QUrlQuery>

namespace kavenori::backoffice::admin {

namespace {

// Used both as the query's limit and to work out the page count, so the two cannot drift apart.
constexpr int salesPerPage = 100;

// Shows the filter form, the totals, the table of sales and, when there is more than one page, the
// links between pages. The filter is read once and shared by the form and both queries, so what
// the form shows is what was asked of the database.
RouteAnswer saleListPage(AdminContext& context) {
    const DayFilter filter = dayFilterOf(context);
    // toInt() gives 0 for a missing or non-numeric value, and max() turns that and negative
    // numbers into page 1.
    const int page = std::max(1, context.request.queryValue(QStringLiteral("page")).toInt());
    const Database& database = context.office.database;
    // The totals take the filter without a page limit, so they describe the whole selection and
    // not just the rows listed below. Their sales count also gives the number of pages.
    const DayTotals totals = dayTotals(database, filter.sales);
    // The last argument is the number of rows to skip: page 1 skips 0 and page 3 skips 200.
    const QList<SaleRow> sales =
        daySales(database, filter.sales, salesPerPage, (page - 1) * salesPerPage);

    Html body = dayFilterForm(context, filter, QStringLiteral("/admin/sales"), true);
    body.raw("<h2>").text(context.t(texts::dayTotals)).raw("</h2>");
    body += totalsTable(context, totals);
    body.raw("<h2>").text(context.t(texts::daySales)).raw("</h2>");
    // Also the outcome for a page number past the last one, in which case the totals above can
    // still be non-zero.
    if (sales.isEmpty()) {
        body.raw("<p>").text(context.t(texts::noSales)).raw("</p>");
    } else {
        body.raw("<table><thead><tr>");
        // The cells in the loop below must keep this order. The columns flagged true are those
        // whose cells have the "number" class.
        body += columnHeadings(context, {{texts::saleNumber},
                                         {texts::time},
                                         {texts::branch},
                                         {texts::registerName},
                                         {texts::lines, true},
                                         {texts::cash, true},
                                         {texts::card, true},
                                         {texts::total, true}});
        body.raw("</tr></thead><tbody>");
        for (const SaleRow& sale : sales) {
            body.raw("<tr><td><a href=\"/admin/sales/view?uuid=")
                .text(sale.uuid)
                .raw("\">")
                .text(sale.number)
                .raw("</a>");
            // The cell with the sale number is still open here and is closed by the next chain, so
            // the badge sits beside the number.
            if (sale.stockConflict)
                body.raw(" <span class=\"badge warning\">")
                    .text(context.t(texts::stockConflict))
                    .raw("</span>");
            // The time of day is enough here because the filter fixes the day.
            body.raw("</td><td>")
                .text(timeOfDay(sale.occurredAt))
                .raw("</td><td>")
                .text(sale.branchName)
                .raw("</td><td>")
                .text(sale.registerName)
                .raw("</td><td class=\"number\">")
                .text(QString::number(sale.lines))
                .raw("</td><td class=\"number\">")
                .text(money(context.language, sale.paid.cash))
                .raw("</td><td class=\"number\">")
                .text(money(context.language, sale.paid.card))
                .raw("</td><td class=\"number\">")
                .text(money(context.language, sale.total))
                .raw("</td></tr>");
        }
        body.raw("</tbody></table>");
    }
    // Rounds up: 250 sales give 349 / 100 = 3 pages, and 200 give 299 / 100 = 2. No sales give 0,
    // which max() raises to 1.
    const int pages = std::max(1, (totals.sales + salesPerPage - 1) / salesPerPage);
    if (pages > 1) {
        body.raw("<nav class=\"pages\">");
        // Tries the page before and the page after, skipping numbers outside the range: page 1 of
        // 3 links only to 2, and so does page 3.
        for (const int target : {page - 1, page + 1}) {
            if (target < 1 || target > pages)
                continue;
            // Starts from the request's own query so that the day, branch and register survive in
            // the link. The old page value is removed first, because addQueryItem() appends and
            // the link would otherwise carry two.
            QUrlQuery query(context.request.query);
            query.removeAllQueryItems(QStringLiteral("page"));
            query.addQueryItem(QStringLiteral("page"), QString::number(target));
            body.raw("<a href=\"/admin/sales?")
                .text(query.toString(QUrl::FullyEncoded))
                .raw("\">")
                .text(context.t(target < page ? texts::previousPage : texts::nextPage))
                .raw("</a>");
        }
        body.raw("</nav>");
    }
    return htmlPage(200, layout(context, context.t(texts::salesTitle), body));
}

// Shows one sale, looked up by uuid together with the current store's id. When saleDetail() finds
// nothing for that pair, a 404 page is returned before anything is rendered.
RouteAnswer salePage(AdminContext& context) {
    const std::optional<SaleDetail> detail =
        saleDetail(context.office.database, context.store.id,
                   context.request.queryValue(QStringLiteral("uuid")));
    if (!detail)
        return refusalPage(context.language, 404, context.t(texts::notFound));
    // Refers into detail, which must therefore outlive each use of sale below.
    const SaleRow& sale = detail->sale;
    Html body;
    body.raw("<dl class=\"summary card\"><dt>")
        .text(context.t(texts::when))
        .raw("</dt><dd>")
        .text(localTime(sale.occurredAt))
        .raw("</dd><dt>")
        .text(context.t(texts::branch))
        .raw("</dt><dd>")
        .text(sale.branchName)
        .raw("</dd><dt>")
        .text(context.t(texts::registerName))
        .raw("</dt><dd>")
        .text(sale.registerName)
        .raw("</dd><dt>")
        .text(context.t(texts::total))
        .raw("</dt><dd>")
        .text(money(context.language, sale.total))
        .raw("</dd></dl>");
    if (sale.stockConflict)
        body.raw("<p class=\"badge warning\">").text(context.t(texts::stockConflict)).raw("</p>");
    body.raw("<table><thead><tr>");
    body += columnHeadings(context, {{texts::product},
                                     {texts::sku},
                                     {texts::quantity, true},
                                     {texts::unitPrice, true},
                                     {texts::total, true},
                                     {texts::returned, true}});
    body.raw("</tr></thead><tbody>");
    for (const SaleLineRow& line : detail->lines) {
        // Size and colour may each be empty. Qt treats null and empty strings as equal, so
        // removeAll(QString()) drops both kinds and the separator appears only between two real
        // values: M and Red give "M / Red", M alone gives "M".
        QStringList variant{line.size, line.color};
        variant.removeAll(QString());
        const QString title = titleIn(context.language, line.titleFr, line.titleAr, line.titleEn);
        // Title and variant go into one arg() call, because with chained calls a "%2" inside the
        // title would be replaced too. The line total is the quantity sold times the unit price;
        // returned pieces are not subtracted from it but have their own column.
        body.raw("<tr><td>")
            .text(variant.isEmpty()
                      ? title
                      : QStringLiteral("%1 — %2").arg(title, variant.join(QStringLiteral(" / "))))
            .raw("</td><td dir=\"ltr\">")
            .text(line.sku)
            .raw("</td><td class=\"number\">")
            .text(QString::number(line.quantity))
            .raw("</td><td class=\"number\">")
            .text(money(context.language, line.unitPrice))
            .raw("</td><td class=\"number\">")
            .text(money(context.language, line.quantity * line.unitPrice))
            .raw("</td><td class=\"number\">")
            .text(line.returned > 0 ? QString::number(line.returned) : context.t(texts::none))
            .raw("</td></tr>");
    }
    body.raw("</tbody></table><h2>").text(context.t(texts::payments)).raw("</h2>");
    body.raw("<dl class=\"summary card\"><dt>")
        .text(context.t(texts::cash))
        .raw("</dt><dd>")
        .text(money(context.language, sale.paid.cash))
        .raw("</dd><dt>")
        .text(context.t(texts::card))
        .raw("</dt><dd>")
        .text(money(context.language, sale.paid.card))
        .raw("</dd></dl><h2>")
        .text(context.t(texts::returns))
        .raw("</h2>");
    if (detail->returns.isEmpty()) {
        body.raw("<p>").text(context.t(texts::noReturns)).raw("</p>");
    } else {
        body.raw("<table><thead><tr>");
        body += columnHeadings(context, {{texts::when},
                                         {texts::registerName},
                                         {texts::sku},
                                         {texts::quantity, true},
                                         {texts::refundMethod},
                                         {texts::amount, true}});
        body.raw("</tr></thead><tbody>");
        // A refund method is shown as cash only when it is exactly CASH; other values take the
        // card label.
        for (const ReturnRow& returned : detail->returns)
            body.raw("<tr><td>")
                .text(localTime(returned.occurredAt))
                .raw("</td><td>")
                .text(returned.registerName)
                .raw("</td><td dir=\"ltr\">")
                .text(returned.lineSku)
                .raw("</td><td class=\"number\">")
                .text(QString::number(returned.quantity))
                .raw("</td><td>")
                .text(context.t(returned.refundMethod == u"CASH" ? texts::cash : texts::card))
                .raw("</td><td class=\"number\">")
                .text(money(context.language, returned.amount))
                .raw("</td></tr>");
        body.raw("</tbody></table>");
    }
    // The first ten characters of occurredAt must be a yyyy-MM-dd date, since that is the form
    // dayFilterOf() parses; with anything else the list would open on the current day. The branch
    // and register chosen earlier are not carried back.
    body.raw("<p><a href=\"/admin/sales?day=")
        .text(sale.occurredAt.left(10))
        .raw("\">")
        .text(context.t(texts::daySales))
        .raw("</a></p>");
    return htmlPage(200, layout(context, context.t(texts::saleTitle).arg(sale.number), body));
}

} // namespace

RouteAnswer salesPage(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Sales, saleListPage);
}

RouteAnswer saleView(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Sales, salePage);
}

} // namespace kavenori::backoffice::admin
