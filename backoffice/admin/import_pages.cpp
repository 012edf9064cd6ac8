/*
 * A catalogue file is taken in over two requests. preview checks the upload and, if no problem is
 * found, keeps its bytes in PendingImports under a token carried by the confirmation form; confirm
 * fetches them by that token, the user and the store, and imports them. The file is thus uploaded
 * once, and the branch chosen at preview travels with it. Export is separate: exportFile answers
 * with a writer that produces the CSV piece by piece.
 */
#include "backoffice/admin/import_pages.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/pending_imports.h"
#include "backoffice/admin/problem_texts.h"
#include "backoffice/admin/store_choices.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/back_office.h"
#include "backoffice/catalogue/catalogue_export.h"
#include "backoffice/catalogue/catalogue_import.h"
#include "backoffice/catalogue/import_audit.h"
#include "backoffice/http/body_pipe.h"

#include <QDate>
#include <QJsonArray>

namespace kavenori::backoffice::admin {

namespace {

// Problems listed on the page; the rest are counted.
constexpr int shownProblems = 200;

// Shown on the import page and again when preview gets no content or finds problems, or when
// confirm finds no kept file. The multipart encoding is required: with a form's default encoding a
// browser sends the file's name without its bytes.
Html importForm(const AdminContext& context) {
    Html form;
    form.raw("<section class=\"card\"><h2>")
        .text(context.t(texts::importTitle))
        .raw("</h2><p class=\"help\">")
        .text(context.t(texts::importHelp))
        .raw("</p><form method=\"post\" action=\"/admin/catalogue/import\""
             " enctype=\"multipart/form-data\" class=\"stacked\">");
    form += csrfField(context);
    form += selectField(QStringLiteral("branch"), context.t(texts::stockOfBranch),
                        branchChoices(context), {});
    form.raw("<label class=\"field\"><span>")
        .text(context.t(texts::file))
        .raw("</span><input type=\"file\" name=\"file\" accept=\".csv,text/csv\" required>"
             "</label><div><button type=\"submit\" class=\"primary\">")
        .text(context.t(texts::checkFile))
        .raw("</button></div></form></section>");
    return form;
}

// Sent with GET, so the chosen branch travels in the query string, which is where exportFile reads
// it; preview takes its branch from the posted form instead.
Html exportForm(const AdminContext& context) {
    Html form;
    form.raw("<section class=\"card\"><h2>")
        .text(context.t(texts::exportTitle))
        .raw("</h2><p class=\"help\">")
        .text(context.t(texts::exportHelp))
        .raw("</p><form method=\"get\" action=\"/admin/catalogue/export.csv\" class=\"inline\">");
    form += selectField(QStringLiteral("branch"), context.t(texts::stockOfBranch),
                        branchChoices(context), {});
    form.raw("<button type=\"submit\">")
        .text(context.t(texts::download))
        .raw("</button></form>"
             "</section>");
    return form;
}

// Serves both the preview and the finished import. Each passes the counts of its own report, so
// the figures after confirming can differ from those previewed if the store changed in between.
Html countsTable(const AdminContext& context, const ImportCounts& counts) {
    const std::pair<const Text*, int> rows[] = {
        {&texts::linesRead, counts.lines},
        {&texts::newProducts, counts.productsCreated},
        {&texts::changedProducts, counts.productsUpdated},
        {&texts::unchangedProducts, counts.productsUnchanged},
        {&texts::newVariants, counts.variantsCreated},
        {&texts::changedVariants, counts.variantsUpdated},
        {&texts::stockSet, counts.stockSet},
    };
    Html table;
    table.raw("<dl class=\"summary card\">");
    for (const auto& [label, count] : rows)
        table.raw("<dt>")
            .text(context.t(*label))
            .raw("</dt><dd>")
            .text(QString::number(count))
            .raw("</dd>");
    table.raw("</dl>");
    return table;
}

Html problemsTable(const AdminContext& context, const FieldProblems& problems) {
    Html table;
    table.raw("<table><thead><tr>");
    table += columnHeadings(context, {{texts::line, true}, {texts::column}, {texts::problem}});
    table.raw("</tr></thead><tbody>");
    // With 230 problems, indexes 0 to 199 become rows and the line under the table reports the
    // other 30. The template argument is spelled out because the size and the limit have different
    // integer types.
    for (qsizetype i = 0; i < std::min<qsizetype>(problems.size(), shownProblems); ++i) {
        const FieldProblem& problem = problems[i];
        table.raw("<tr><td class=\"number\">")
            .text(QString::number(problem.line))
            .raw("</td><td dir=\"ltr\">")
            .text(problem.column)
            .raw("</td><td>")
            .text(problemText(context.language, problem))
            .raw("</td></tr>");
    }
    table.raw("</tbody></table>");
    if (problems.size() > shownProblems)
        table.raw("<p>")
            .text(context.t(texts::moreProblems).arg(problems.size() - shownProblems))
            .raw("</p>");
    return table;
}

// Gives an empty piece when no column was ignored, so callers can append the result without
// testing it.
Html ignoredColumns(const AdminContext& context, const QStringList& columns) {
    Html note;
    if (!columns.isEmpty())
        note.raw("<p class=\"notice\">")
            .text(context.t(texts::ignoredColumns).arg(columns.join(QStringLiteral(", "))))
            .raw("</p>");
    return note;
}

RouteAnswer importPage(AdminContext& context) {
    Html body = importForm(context);
    body += exportForm(context);
    return htmlPage(200, layout(context, context.t(texts::navImport), body));
}

RouteAnswer preview(AdminContext& context) {
    const std::optional<qint64> branch =
        branchNamed(context, context.form.value(QStringLiteral("branch")));
    // A form without this part yields an empty UploadedFile, so a missing file and one of zero
    // bytes both end in the 422 below.
    const UploadedFile file = context.form.files.value(QStringLiteral("file"));
    if (!branch)
        return refusalPage(context.language, 404, context.t(texts::notFound));
    if (file.content.isEmpty())
        return htmlPage(422, layout(context, context.t(texts::importTitle), importForm(context),
                                    context.t(texts::chooseFile), true));
    const ImportReport report =
        previewImport(context.office.database, {context.store.id, *branch}, file.content);
    Html body;
    body += ignoredColumns(context, report.ignoredColumns);
    // A single problem refuses the whole file: no token is made, so there is nothing to confirm,
    // and the form is drawn again for a corrected upload.
    if (!report.problems.isEmpty()) {
        body.raw("<p class=\"notice error\" role=\"alert\">")
            .text(context.t(texts::previewProblems).arg(report.problems.size()))
            .raw("</p>");
        body += problemsTable(context, report.problems);
        body += importForm(context);
        return htmlPage(422, layout(context, context.t(texts::previewTitle), body));
    }
    // The content, file name and branch are kept together because the confirmation form sends back
    // just the token. The user and store given here are the same two that confirm passes to find.
    const QString token =
        PendingImports(context.office.database)
            .keep(context.session.userId, context.store.id, {*branch, file.fileName, file.content});
    body.raw("<p>").text(context.t(texts::previewReady)).raw("</p>");
    body += countsTable(context, report.counts);
    body.raw("<form method=\"post\" action=\"/admin/catalogue/import/confirm\" class=\"actions\">");
    body += csrfField(context);
    body.raw("<input type=\"hidden\" name=\"token\" value=\"")
        .text(token)
        .raw("\"><button type=\"submit\" class=\"primary\">")
        .text(context.t(texts::confirmImport))
        .raw("</button><a href=\"/admin/catalogue/import\">")
        .text(context.t(texts::cancel))
        .raw("</a></form>");
    return htmlPage(200, layout(context, context.t(texts::previewTitle), body));
}

RouteAnswer confirm(AdminContext& context) {
    const QString token = context.form.value(QStringLiteral("token"));
    const PendingImports pending(context.office.database);
    const std::optional<PendingImport> file =
        pending.find(token, context.session.userId, context.store.id);
    // Comes before the transaction is opened: without a kept file there is nothing to import, and
    // the answer is 410 with a fresh upload form.
    if (!file)
        return htmlPage(410, layout(context, context.t(texts::importTitle), importForm(context),
                                    context.t(texts::importExpired), true));
    BackOffice& office = context.office;
    // Opened before the import so that the catalogue changes, the audit entry and the removal of
    // the kept file are committed together. Moving any of them past the commit would let one stand
    // without the others.
    Database::Transaction transaction(office.database);
    const ImportReport report = importCatalogue(office.database, office.feed, office.stock,
                                                {context.store.id, file->branchId}, file->content);
    Html body;
    // The answer is 409 here, where preview uses 422 for problems. This path returns before
    // pending.drop, so the kept file is not removed.
    if (!report.problems.isEmpty()) {
        // The store changed since the preview: nothing was written.
        transaction.commit();
        body.raw("<p class=\"notice error\" role=\"alert\">")
            .text(context.t(texts::previewProblems).arg(report.problems.size()))
            .raw("</p>");
        body += problemsTable(context, report.problems);
        return htmlPage(409, layout(context, context.t(texts::importTitle), body));
    }
    // Needs the finished report, so it follows the import, and it precedes the commit to belong to
    // the same transaction.
    auditImport(office.audit, context.store.id, context.session.userId, file->fileName,
                file->content, report);
    // Tied to the commit below: once the import is written, the kept file is gone with it, and
    // sending the same confirmation again leads to the 410 above.
    pending.drop(token);
    transaction.commit();
    body += ignoredColumns(context, report.ignoredColumns);
    body.raw("<p class=\"notice\" role=\"status\">").text(context.t(texts::importDone)).raw("</p>");
    body += countsTable(context, report.counts);
    body.raw("<p><a href=\"/admin/catalogue\">")
        .text(context.t(texts::catalogueTitle))
        .raw("</a></p>");
    return htmlPage(200, layout(context, context.t(texts::importTitle), body));
}

RouteAnswer exportFile(AdminContext& context) {
    // The code in the file name comes from the branch's record, not from the request.
    const QString branchUuid = context.request.queryValue(QStringLiteral("branch"));
    const std::optional<qint64> branch = branchNamed(context, branchUuid);
    if (!branch)
        return refusalPage(context.language, 404, context.t(texts::notFound));
    const QString code =
        context.office.branches.record(*branch).value(QStringLiteral("code")).toString();
    // Keeps ASCII letters and digits and turns the rest into hyphens: "A/1é" becomes "A-1-". No
    // quote or line break can then reach the header, and toLatin1 below loses nothing.
    QString safeCode;
    for (const QChar c : code)
        safeCode += c.isLetterOrNumber() && c.unicode() < 128 ? c : u'-';
    const QByteArray name = QStringLiteral("catalogue-%1-%2.csv")
                                .arg(safeCode, QDate::currentDate().toString(Qt::ISODate))
                                .toLatin1();
    StreamedAnswer answer;
    answer.contentType = QByteArrayLiteral("text/csv; charset=utf-8");
    answer.headers = {{"Content-Disposition", "attachment; filename=\"" + name + '"'},
                      {"X-Content-Type-Options", "nosniff"}};
    BackOffice& office = context.office;
    // The writer is called after this function has returned, so it copies the two ids instead of
    // referring to the context. The office is held by reference and must outlive the answer. The
    // result of put goes back to exportCatalogue for every piece.
    answer.write = [&office, store = context.store.id, branchId = *branch](BodyPipe& body) {
        exportCatalogue(office.database, store, branchId,
                        [&body](QByteArray piece) { return body.put(std::move(piece)); });
    };
    return answer;
}

} // namespace

// The page and the download go through adminPage; the two handlers of posted forms go through
// adminAction. All four name the Catalogue section.
RouteAnswer catalogueImportPage(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Catalogue, importPage);
}

RouteAnswer catalogueImportPreview(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Catalogue, preview);
}

RouteAnswer catalogueImportConfirm(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Catalogue, confirm);
}

RouteAnswer catalogueExport(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Catalogue, exportFile);
}

} // namespace kavenori::backoffice::admin
