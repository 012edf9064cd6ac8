/*
 * Reads the day, branch and register out of the request, draws the form that shows them again, and
 * lays out the day's totals. dayFilterOf() keeps each choice in two shapes: ids inside
 * filter.sales for the report queries, and uuids that dayFilterForm() uses to preselect the
 * options. The form is sent with GET, so the choices come back as the query values that
 * dayFilterOf() reads.
 */
#include "backoffice/admin/report_parts.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/store_choices.h"

#include <QDate>

namespace kavenori::backoffice::admin {

DayFilter dayFilterOf(const AdminContext& context) {
    DayFilter filter;
    const QString asked = context.request.queryValue(QStringLiteral("day"));
    const QDate day = QDate::fromString(asked, QStringLiteral("yyyy-MM-dd"));
    // A missing, malformed or impossible date, such as 2023-02-30, is invalid to QDate and becomes
    // the server's current day.
    filter.day =
        (day.isValid() ? day : QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd"));
    filter.sales.storeId = context.store.id;
    filter.sales.day = filter.day;
    // A value that branchNamed() does not resolve leaves both branch fields unset, with no error,
    // so the form and the query stay in agreement.
    if (const std::optional<qint64> branch =
            branchNamed(context, context.request.queryValue(QStringLiteral("branch")))) {
        filter.branchUuid = context.request.queryValue(QStringLiteral("branch")).toLower();
        filter.sales.branchId = branch;
    }
    // Looked up separately from the branch, so both can be set and the query then receives both.
    if (const std::optional<qint64> register_ =
            registerNamed(context, context.request.queryValue(QStringLiteral("register")))) {
        filter.registerUuid = context.request.queryValue(QStringLiteral("register")).toLower();
        filter.sales.registerId = register_;
    }
    return filter;
}

Html dayFilterForm(const AdminContext& context, const DayFilter& filter, const QString& action,
                   bool byBranch) {
    Html form;
    form.raw("<form method=\"get\" action=\"")
        .raw(action)
        .raw("\" class=\"toolbar no-print\"><label class=\"field\"><span>")
        .text(context.t(texts::day))
        .raw("</span><input type=\"date\" name=\"day\" value=\"")
        .text(filter.day)
        .raw("\"></label>");
    // A GET form replaces the whole query, so without this field a branch in the address is gone
    // after submitting.
    if (byBranch)
        form +=
            selectField(QStringLiteral("branch"), context.t(texts::branch),
                        branchChoices(context, context.t(texts::allBranches)), filter.branchUuid);
    form +=
        selectField(QStringLiteral("register"), context.t(texts::registerName),
                    registerChoices(context, context.t(texts::allRegisters)), filter.registerUuid);
    form.raw("<button type=\"submit\">").text(context.t(texts::show)).raw("</button></form>");
    return form;
}

Html totalsTable(const AdminContext& context, const DayTotals& totals) {
    const auto row = [&](const QString& label, const MethodAmounts& amounts) {
        Html html;
        html.raw("<tr><th scope=\"row\">")
            .text(label)
            .raw("</th><td class=\"number\">")
            .text(money(context.language, amounts.cash))
            .raw("</td><td class=\"number\">")
            .text(money(context.language, amounts.card))
            .raw("</td><td class=\"number\">")
            .text(money(context.language, amounts.total()))
            .raw("</td></tr>");
        return html;
    };
    Html table;
    table.raw("<table class=\"totals\"><caption>")
        .text(context.t(texts::salesCount).arg(totals.sales))
        .raw("</caption><thead><tr><td></td>");
    // The headings follow the empty corner cell above the row labels, and their order must match
    // the cells written by row().
    table +=
        columnHeadings(context, {{texts::cash, true}, {texts::card, true}, {texts::total, true}});
    table.raw("</tr></thead><tbody>");
    table += row(context.t(texts::taken), totals.paid);
    table += row(context.t(texts::refunded).arg(totals.returns), totals.refunded);
    table.raw("</tbody><tfoot>");
    table += row(context.t(texts::net), totals.net());
    table.raw("</tfoot></table>");
    return table;
}

} // namespace kavenori::backoffice::admin
