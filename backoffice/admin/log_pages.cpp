/*
 * Two tables are built from stored records: refused operations, which can be narrowed to one
 * register, and the change log, read a page at a time. Both handlers take their choice from the
 * query string, ask for the rows of the context's store and write stored values through
 * Html::text, so a record holding markup is displayed and not interpreted. adminPage calls them
 * with the context they need.
 */
#include "backoffice/admin/log_pages.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/store_choices.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/audit_log.h"
#include "backoffice/back_office.h"
#include "backoffice/reports/rejections.h"

namespace kavenori::backoffice::admin {

namespace {

// The list has no links to further pages; choosing a register is the way to narrow a long one.
constexpr int shownRejections = 500;
constexpr int auditPerPage = 100;

// A type without a translation here is returned as stored, so a new kind of operation still shows
// under its own code.
QString typeName(const AdminContext& context, const QString& type) {
    if (type == u"sale")
        return context.t(texts::typeSale);
    if (type == u"return")
        return context.t(texts::typeReturn);
    if (type == u"stock_adjustment")
        return context.t(texts::typeStockAdjustment);
    if (type == u"session_open")
        return context.t(texts::typeSessionOpen);
    if (type == u"session_close")
        return context.t(texts::typeSessionClose);
    return type;
}

RouteAnswer rejected(AdminContext& context) {
    const QString registerUuid = context.request.queryValue(QStringLiteral("register"));
    // The trailing underscore is needed because register is a reserved word in C++. When no
    // register is found, the empty optional is passed on to rejections and the page is still
    // drawn, with no error answer.
    const std::optional<qint64> register_ = registerNamed(context, registerUuid);
    const QList<RejectionRow> rows =
        rejections(context.office.database, context.store.id, register_, shownRejections);
    Html body;
    body.raw("<p class=\"help\">").text(context.t(texts::rejectedHelp)).raw("</p>");
    body.raw("<form method=\"get\" action=\"/admin/rejected\" class=\"toolbar\">");
    // selectField compares values exactly, letter case included, so the uuid from the address is
    // lowered first. Without a register found, an empty value is passed as the selected one.
    body += selectField(QStringLiteral("register"), context.t(texts::registerName),
                        registerChoices(context, context.t(texts::allRegisters)),
                        register_ ? registerUuid.toLower() : QString());
    body.raw("<button type=\"submit\">").text(context.t(texts::show)).raw("</button></form>");
    // Returns after the filter form has been added, so a register with no refusals still leaves
    // the reader a way to pick another.
    if (rows.isEmpty())
        return htmlPage(200,
                        layout(context, context.t(texts::rejectedTitle),
                               body.raw("<p>").text(context.t(texts::noRejected)).raw("</p>")));
    body.raw("<table><thead><tr>");
    body += columnHeadings(context, {{texts::operation},
                                     {texts::registerName},
                                     {texts::signedInMember},
                                     {texts::refusal},
                                     {texts::attempts, true},
                                     {texts::firstRefused},
                                     {texts::lastRefused}});
    body.raw("</tr></thead><tbody>");
    // The operation's text is folded under a summary to keep rows short. It and the email are
    // marked left to right so that they stay readable on a right-to-left page. Branch and register
    // names go in with a single two-argument arg call, so a "%2" inside a branch name is not
    // replaced.
    for (const RejectionRow& row : rows)
        body.raw("<tr><td>")
            .text(typeName(context, row.type))
            .raw("<details><summary>")
            .text(context.t(texts::details))
            .raw("</summary><pre class=\"record\" dir=\"ltr\">")
            .text(row.operation)
            .raw("</pre></details></td><td>")
            .text(row.registerName.isEmpty()
                      ? context.t(texts::none)
                      : QStringLiteral("%1 — %2").arg(row.branchName, row.registerName))
            .raw("</td><td>")
            .text(row.userName)
            .raw(" <span class=\"help\" dir=\"ltr\">")
            .text(row.userEmail)
            .raw("</span></td><td>")
            .text(row.message)
            .raw("</td><td class=\"number\">")
            .text(QString::number(row.attempts))
            .raw("</td><td>")
            .text(localTime(row.firstSeenAt))
            .raw("</td><td>")
            .text(localTime(row.lastSeenAt))
            .raw("</td></tr>");
    body.raw("</tbody></table>");
    return htmlPage(200, layout(context, context.t(texts::rejectedTitle), body));
}

RouteAnswer audit(AdminContext& context) {
    // toInt gives 0 for missing or unreadable text, so "abc", "0" and "-4" all lead to page 1.
    const int page = std::max(1, context.request.queryValue(QStringLiteral("page")).toInt());
    // One row more than a page holds is requested, 101 for 100, to learn whether a next page
    // exists without counting the log. Page 3 skips the first 200 rows.
    const QList<AuditRow> rows =
        context.office.audit.recent(context.store.id, auditPerPage + 1, (page - 1) * auditPerPage);
    Html body;
    body.raw("<table><thead><tr>");
    body += columnHeadings(context, {{texts::when},
                                     {texts::who},
                                     {texts::action},
                                     {texts::subject},
                                     {texts::before},
                                     {texts::after}});
    body.raw("</tr></thead><tbody>");
    // Stops at 100 even when 101 rows came back; the extra one is not drawn here and appears first
    // on the next page.
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), auditPerPage); ++i) {
        const AuditRow& row = rows[i];
        body.raw("<tr><td>")
            .text(localTime(row.at))
            .raw(" UTC</td><td>")
            .text(row.userName.isEmpty() ? context.t(texts::commandLine) : row.userName)
            .raw("</td><td dir=\"ltr\">")
            .text(row.action)
            .raw("</td><td dir=\"ltr\">")
            .text(row.subject)
            .raw("</td><td><pre class=\"record\" dir=\"ltr\">")
            .text(row.before)
            .raw("</pre></td><td><pre class=\"record\" dir=\"ltr\">")
            .text(row.after)
            .raw("</pre></td></tr>");
    }
    body.raw("</tbody></table><nav class=\"pages\">");
    // Depends on the page number alone, so an address past the end of the log shows an empty table
    // with a link back. The number is computed here, which is why raw is enough for it.
    if (page > 1)
        body.raw("<a rel=\"prev\" href=\"/admin/audit?page=")
            .raw(QString::number(page - 1))
            .raw("\">")
            .text(context.t(texts::previousPage))
            .raw("</a>");
    // True just when the extra row arrived: exactly 100 remaining rows give no link, 101 do.
    if (rows.size() > auditPerPage)
        body.raw("<a rel=\"next\" href=\"/admin/audit?page=")
            .raw(QString::number(page + 1))
            .raw("\">")
            .text(context.t(texts::nextPage))
            .raw("</a>");
    body.raw("</nav>");
    return htmlPage(200, layout(context, context.t(texts::auditTitle), body));
}

} // namespace

RouteAnswer rejectedPage(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Rejected, rejected);
}

RouteAnswer auditPage(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Audit, audit);
}

} // namespace kavenori::backoffice::admin
