/*
 * Renders a day's cash sessions as a list and, for a single register, as a closing report. Both
 * public handlers give adminPage() a page function, which works from the AdminContext for its
 * store, database and language. Each page function takes the day and register from dayFilterOf(),
 * fetches the rows and formats them through sessionsTable(). The list leads to the report by links
 * whose query string carries the same day and the register's uuid.
 */
#include "backoffice/admin/cash_pages.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/report_parts.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/back_office.h"
#include "backoffice/reports/cash_report.h"

#include <QDateTime>
#include <QUrlQuery>

namespace kavenori::backoffice::admin {

namespace {

// Adds a plus sign to amounts above zero, so 500 shows as a surplus; zero and negative amounts are
// left exactly as money() writes them.
QString signedMoney(Language language, qint64 amount) {
    return amount > 0 ? u'+' + money(language, amount) : money(language, amount);
}

// The same table serves both pages. withRegister switches the first heading and the first cell of
// each row together; changing one without the other would shift every figure under the wrong
// heading. The order of the headings must also follow the order of the cells below.
Html sessionsTable(const AdminContext& context, const QList<CashSessionRow>& sessions,
                   bool withRegister) {
    Html table;
    table.raw("<table><thead><tr>");
    if (withRegister)
        table += columnHeadings(context, {{texts::registerName}});
    table += columnHeadings(context, {{texts::opened},
                                      {texts::closed},
                                      {texts::openingFloat, true},
                                      {texts::cashSales, true},
                                      {texts::cashRefunds, true},
                                      {texts::expectedCash, true},
                                      {texts::countedCash, true},
                                      {texts::difference, true}});
    table.raw("</tr></thead><tbody>");
    for (const CashSessionRow& session : sessions) {
        table.raw("<tr>");
        if (withRegister)
            table.raw("<td>")
                .text(QStringLiteral("%1 — %2").arg(session.branchName, session.registerName))
                .raw("</td>");
        // The difference is optional, and without one the cell shows the "none" text instead of a
        // zero. Any value other than zero gets the "negative" class, so a surplus of 200 is
        // highlighted just like a shortage of 200.
        const std::optional<qint64> difference = session.difference();
        table.raw("<td>")
            .text(timeOfDay(session.openedAt))
            .raw("</td><td>")
            .text(session.closedAt.isEmpty() ? context.t(texts::stillOpen)
                                             : localTime(session.closedAt))
            .raw("</td><td class=\"number\">")
            .text(money(context.language, session.openingCash))
            .raw("</td><td class=\"number\">")
            .text(money(context.language, session.cashSales))
            .raw("</td><td class=\"number\">")
            .text(money(context.language, session.cashRefunds))
            .raw("</td><td class=\"number\">")
            .text(money(context.language, session.expectedCash()))
            .raw("</td><td class=\"number\">")
            .text(session.countedCash ? money(context.language, *session.countedCash)
                                      : context.t(texts::none))
            .raw(difference && *difference != 0 ? "</td><td class=\"number negative\">"
                                                : "</td><td class=\"number\">")
            .text(difference ? signedMoney(context.language, *difference) : context.t(texts::none))
            .raw("</td></tr>");
    }
    return table.raw("</tbody></table>");
}

RouteAnswer sessionListPage(AdminContext& context) {
    const DayFilter filter = dayFilterOf(context);
    const QList<CashSessionRow> sessions = cashSessions(context.office.database, context.store.id,
                                                        filter.day, filter.sales.registerId);
    Html body = dayFilterForm(context, filter, QStringLiteral("/admin/sessions"), false);
    if (sessions.isEmpty())
        body.raw("<p>").text(context.t(texts::noSessions)).raw("</p>");
    else
        body += sessionsTable(context, sessions, true);
    // Registers already given a link. A register can have several sessions in the day but needs
    // one report link: sessions of registers 4, 7 and 4 give two links, in the order the registers
    // first appear.
    QList<qint64> reported;
    body.raw("<ul class=\"no-print\">");
    for (const CashSessionRow& session : sessions) {
        if (reported.contains(session.registerId))
            continue;
        reported.append(session.registerId);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("register"), session.registerUuid);
        query.addQueryItem(QStringLiteral("day"), filter.day);
        body.raw("<li><a href=\"/admin/sessions/report?")
            .text(query.toString(QUrl::FullyEncoded))
            .raw("\">")
            .text(
                QStringLiteral("%1 — %2 — %3")
                    .arg(context.t(texts::closingReport), session.branchName, session.registerName))
            .raw("</a></li>");
    }
    body.raw("</ul>");
    return htmlPage(200, layout(context, context.t(texts::sessionsTitle), body));
}

RouteAnswer reportPage(AdminContext& context) {
    const DayFilter filter = dayFilterOf(context);
    // A report covers exactly one register, so a request from which the filter gets no register is
    // answered with 404, as is one for which closingReport() finds nothing.
    if (!filter.sales.registerId)
        return refusalPage(context.language, 404, context.t(texts::notFound));
    const std::optional<ClosingReport> report = closingReport(
        context.office.database, context.store.id, *filter.sales.registerId, filter.day);
    if (!report)
        return refusalPage(context.language, 404, context.t(texts::notFound));
    // The three texts go in through a single arg() call, so a percent sign followed by a digit in
    // a branch or register name is not taken for a placeholder. The day gets a midnight time
    // because localTime() works on a timestamp, and left(10) then keeps only the first ten
    // characters.
    const QString title =
        context.t(texts::reportOf)
            .arg(context.t(texts::closingReport),
                 QStringLiteral("%1 / %2").arg(report->branchName, report->registerName),
                 localTime(report->day + QStringLiteral("T00:00")).left(10));
    Html body = dayFilterForm(context, filter, QStringLiteral("/admin/sessions/report"), false);
    body.raw("<p class=\"no-print\"><button type=\"button\" data-print hidden>")
        .text(context.t(texts::print))
        .raw("</button></p>");
    body += totalsTable(context, report->totals);
    body.raw("<h2>").text(context.t(texts::sessionsTitle)).raw("</h2>");
    // The register column is left out here, as the title already names the branch and register.
    if (report->sessions.isEmpty())
        body.raw("<p>").text(context.t(texts::noSessions)).raw("</p>");
    else
        body += sessionsTable(context, report->sessions, false);
    // The time is taken while the page is being built, so loading the page again renews it.
    body.raw("<p class=\"help\">")
        .text(context.t(texts::printedOn)
                  .arg(localTime(QDateTime::currentDateTime().toString(
                      QStringLiteral("yyyy-MM-ddTHH:mm:ss")))))
        .raw("</p>");
    return htmlPage(200, layout(context, title, body));
}

} // namespace

RouteAnswer cashSessionsPage(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::CashSessions, sessionListPage);
}

RouteAnswer closingReportPage(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::CashSessions, reportPage);
}

} // namespace kavenori::backoffice::admin
