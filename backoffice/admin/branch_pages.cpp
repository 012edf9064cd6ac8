/*
 * Builds the admin screen that lists a store's branches with their registers, and carries out the
 * forms on it: creating a branch together with its first register, and renaming either one. A
 * submitted form is checked first; bad input draws the same screen again with the problem as its
 * notice, while good input is written together with an audit entry in one transaction. Success
 * ends in a redirect whose done code selects the notice on the next display. Both renames run
 * through one shared routine, fed with the few steps in which they differ.
 */
#include "backoffice/admin/branch_pages.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/form_fields.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/back_office.h"
#include "backoffice/http/display_text.h"

#include <QJsonObject>

#include <functional>

namespace kavenori::backoffice::admin {

namespace {

// The action is appended to /admin/, so "branches/rename" posts to /admin/branches/rename. The
// uuid travels in a hidden field and comes back as the key renameOne() looks up; maxLength only
// limits typing in the browser, and nameOf() checks the length again on arrival.
Html renameForm(const AdminContext& context, const char* action, const QString& uuid,
                const QString& name, qsizetype maxLength) {
    Html form;
    form.raw("<form method=\"post\" action=\"/admin/").raw(action).raw("\" class=\"inline\">");
    form += csrfField(context);
    form.raw("<input type=\"hidden\" name=\"uuid\" value=\"")
        .text(uuid)
        .raw("\"><label><span class=\"visually-hidden\">")
        .text(context.t(texts::name))
        .raw("</span><input type=\"text\" name=\"name\" required maxlength=\"")
        .raw(QString::number(maxLength))
        .raw("\" value=\"")
        .text(name)
        .raw("\"></label><button type=\"submit\">")
        .text(context.t(texts::rename))
        .raw("</button></form>");
    return form;
}

// Serves the plain display as well as refused submissions: the caller passes an empty problem with
// 200, or a message with 422 or 409. The list is read anew on each call.
RouteAnswer page(AdminContext& context, const QString& problem, int status) {
    Html body;
    body.raw("<p class=\"help\">").text(context.t(texts::branchesHelp)).raw("</p>");
    body.raw("<table><thead><tr>");
    body += columnHeadings(context, {{texts::branch},
                                     {texts::code},
                                     {texts::address},
                                     {texts::registerName},
                                     {texts::lastUpload},
                                     {texts::rejectedCount, true}});
    body.raw("</tr></thead><tbody>");
    for (const BranchSummary& branch : context.office.branches.summaries(context.store.id)) {
        // One row per register, but at least one, so a branch without registers still shows up and
        // can be renamed. With 3 registers this gives 3 rows: the first holds the branch cells
        // plus its register's cells, the other two only register cells.
        for (qsizetype i = 0; i < std::max<qsizetype>(1, branch.registers.size()); ++i) {
            body.raw("<tr>");
            // The branch cells appear once and stretch over the branch's rows. The rowspan must
            // use the same max(1, size) as the loop, or the columns of later rows shift.
            if (i == 0) {
                const QString span =
                    QString::number(std::max<qsizetype>(1, branch.registers.size()));
                body.raw("<td rowspan=\"").raw(span).raw("\">");
                body += renameForm(context, "branches/rename", branch.uuid, branch.name,
                                   maxBranchNameLength);
                body.raw("</td><td rowspan=\"")
                    .raw(span)
                    .raw("\" dir=\"ltr\">")
                    .text(branch.code)
                    .raw("</td><td rowspan=\"")
                    .raw(span)
                    .raw("\">")
                    .text(branch.address)
                    .raw("</td>");
            }
            // Must come before registers[i] is read, since an empty list has no element 0. The
            // three blank cells stand for the register columns, and the row is closed here because
            // continue skips the closing tag below.
            if (branch.registers.isEmpty()) {
                body.raw("<td></td><td></td><td></td></tr>");
                continue;
            }
            const RegisterSummary& register_ = branch.registers[i];
            body.raw("<td>");
            body += renameForm(context, "registers/rename", register_.uuid, register_.name,
                               maxBranchNameLength);
            body.raw("</td><td>")
                .text(register_.lastUploadAt.isEmpty() ? context.t(texts::never)
                                                       : localTime(register_.lastUploadAt))
                .raw("</td><td class=\"number\">");
            // Only a count above zero links to the rejected operations, filtered by this
            // register's uuid; zero is plain text.
            if (register_.rejectedOperations > 0)
                body.raw("<a href=\"/admin/rejected?register=")
                    .text(register_.uuid)
                    .raw("\">")
                    .text(QString::number(register_.rejectedOperations))
                    .raw("</a>");
            else
                body.raw("0");
            body.raw("</td></tr>");
        }
    }
    body.raw("</tbody></table><section class=\"card\"><h2>")
        .text(context.t(texts::newBranch))
        .raw("</h2><form method=\"post\" action=\"/admin/branches/create\" class=\"grid\">");
    body += csrfField(context);
    // Stays empty: problems are shown in the page notice, not beside the inputs.
    const FieldProblems none;
    // Takes the value from the submitted form, so a refused creation comes back with what was
    // typed. The extra attributes follow maxlength in the same string, as in required dir="ltr"
    // for the code.
    const auto field = [&](const char* name, const Text& label, qsizetype maxLength,
                           const char* extra) {
        return inputField(
            context.language,
            {QString::fromLatin1(name), context.t(label),
             context.form.value(QString::fromLatin1(name)), QStringLiteral("text"),
             QStringLiteral("maxlength=\"%1\" %2").arg(maxLength).arg(QString::fromLatin1(extra))},
            none);
    };
    body += field("name", texts::name, maxBranchNameLength, "required");
    body += field("code", texts::code, maxBranchCodeLength, "required dir=\"ltr\"");
    body += field("address", texts::address, maxBranchAddressLength, "");
    body += field("register", texts::registerName, maxBranchNameLength, "required");
    body.raw("<label class=\"check\"><input type=\"checkbox\" name=\"web\" value=\"1\">")
        .text(context.t(texts::webFulfillment))
        .raw("</label><div class=\"actions\"><button type=\"submit\" class=\"primary\">")
        .text(context.t(texts::create))
        .raw("</button></div></form></section>");
    const QString done = context.request.queryValue(QStringLiteral("done"));
    // A problem takes precedence over the done code. The codes must match those sent by create()
    // and renameOne(); an unknown or absent one gives no notice.
    const QString notice = !problem.isEmpty()    ? problem
                           : done == u"created"  ? context.t(texts::branchCreated)
                           : done == u"renamed"  ? context.t(texts::branchRenamed)
                           : done == u"register" ? context.t(texts::registerRenamed)
                                                 : QString();
    return htmlPage(
        status, layout(context, context.t(texts::branchesTitle), body, notice, !problem.isEmpty()));
}

// A name of a branch or register as typed: none with the problem said in *problem.
std::optional<QString> nameOf(const AdminContext& context, const QString& value, const Text& label,
                              qsizetype maxLength, QString* problem) {
    // Trimming comes first, so a name of spaces alone counts as empty and the limit applies to the
    // text that will be stored.
    const QString name = value.trimmed();
    const std::optional<DisplayTextFault> fault = displayTextFault(name, maxLength);
    // An empty name may come without a fault, so isEmpty() has to be tested before *fault is read
    // below. *problem is written only on failure, so a message from an earlier field survives a
    // later good one.
    if (name.isEmpty() || fault) {
        *problem =
            context.t(texts::fieldProblem)
                .arg(context.t(label), name.isEmpty() || *fault == DisplayTextFault::NothingVisible
                                           ? context.t(texts::problemRequired)
                                       : *fault == DisplayTextFault::TooLong
                                           ? context.t(texts::problemTooLong).arg(maxLength)
                                           : context.t(texts::problemControl));
        return std::nullopt;
    }
    return name;
}

// All fields are checked before the answer is chosen, each failure overwriting the message before
// it: with both name and code empty, the notice speaks of the code.
RouteAnswer create(AdminContext& context) {
    QString problem;
    const FormData& form = context.form;
    const std::optional<QString> name = nameOf(context, form.value(QStringLiteral("name")),
                                               texts::name, maxBranchNameLength, &problem);
    const std::optional<QString> code = nameOf(context, form.value(QStringLiteral("code")),
                                               texts::code, maxBranchCodeLength, &problem);
    const std::optional<QString> registerName =
        nameOf(context, form.value(QStringLiteral("register")), texts::registerName,
               maxBranchNameLength, &problem);
    QString address = form.value(QStringLiteral("address")).trimmed();
    // The address is optional, so an empty one passes. It has no optional result of its own; a bad
    // one is caught below through the non-empty problem.
    if (!address.isEmpty() && displayTextFault(address, maxBranchAddressLength))
        problem = context.t(texts::fieldProblem)
                      .arg(context.t(texts::address), context.t(texts::problemControl));
    if (!name || !code || !registerName || !problem.isEmpty())
        return page(context, problem, 422);
    // Browsers send a checkbox only when it is ticked, so any non-empty "web" value means yes.
    const BranchDraft draft{*name, *code, address, !form.value(QStringLiteral("web")).isEmpty(),
                            *registerName};
    // Covers the new branch and its audit entry, so that both are committed together. Leaving
    // early skips commit().
    Database::Transaction transaction(context.office.database);
    const QString uuid = context.office.branches.create(context.store.id, draft);
    // An empty uuid is answered as a code already in use, with 409.
    if (uuid.isEmpty())
        return page(context, context.t(texts::codeTaken).arg(*code), 409);
    // The state before is a null value, as nothing existed yet; the state after is read back from
    // the stored branch. Dereferencing branchId() relies on create() having just returned this
    // uuid.
    context.office.audit.record(
        {context.store.id, context.session.userId, QStringLiteral("branch.create"), uuid,
         QJsonValue(), context.office.branches.record(*context.office.branches.branchId(uuid))});
    transaction.commit();
    return redirectTo(QStringLiteral("/admin/branches?done=created"));
}

// What renaming a branch or a register differs in.
struct Renaming {
    // Held by reference, so the text must outlive this object; both callers pass entries of texts.
    const Text& label;
    // Gives none when the uuid is not found for that store, which renameOne() answers with 404.
    std::function<std::optional<qint64>(const Branches&, qint64 storeId, const QString& uuid)> find;
    std::function<QJsonObject(const BackOffice&, qint64 id)> record;
    std::function<void(const Branches&, qint64 storeId, qint64 id, const QString& name)> rename;
    // The action names the audit entry; done is the code that page() turns into a notice.
    QString action, done;
};

// Checks the name, then finds the target, then writes. The limit is maxBranchNameLength for
// registers too.
RouteAnswer renameOne(AdminContext& context, const Renaming& renaming) {
    QString problem;
    const std::optional<QString> name = nameOf(context, context.form.value(QStringLiteral("name")),
                                               renaming.label, maxBranchNameLength, &problem);
    if (!name)
        return page(context, problem, 422);
    BackOffice& office = context.office;
    // Lowercased so that a uuid sent in capitals is looked up, and audited, in lower case.
    const QString uuid = context.form.value(QStringLiteral("uuid")).toLower();
    const std::optional<qint64> id = renaming.find(office.branches, context.store.id, uuid);
    if (!id)
        return refusalPage(context.language, 404, context.t(texts::notFound));
    Database::Transaction transaction(office.database);
    // Has to be read before the rename, because the same call afterwards supplies the new state.
    // Renaming a register from North to South audits {"name":"North"} and {"name":"South"}.
    const QJsonObject before = renaming.record(office, *id);
    renaming.rename(office.branches, context.store.id, *id, *name);
    office.audit.record({context.store.id, context.session.userId, renaming.action, uuid, before,
                         renaming.record(office, *id)});
    transaction.commit();
    return redirectTo(QStringLiteral("/admin/branches?done=") + renaming.done);
}

RouteAnswer renameBranch(AdminContext& context) {
    return renameOne(
        context, {texts::name,
                  [](const Branches& branches, qint64 store, const QString& uuid) {
                      return branches.branchInStore(store, uuid);
                  },
                  [](const BackOffice& office, qint64 id) { return office.branches.record(id); },
                  [](const Branches& branches, qint64 store, qint64 id, const QString& name) {
                      branches.rename(store, id, name);
                  },
                  QStringLiteral("branch.rename"), QStringLiteral("renamed")});
}

RouteAnswer renameRegister(AdminContext& context) {
    return renameOne(
        context,
        {texts::registerName,
         [](const Branches& branches, qint64 store, const QString& uuid) {
             return branches.registerInStore(store, uuid);
         },
         [](const BackOffice& office, qint64 id) {
             // A register's audit state is just its name. A missing row or a null name becomes an
             // empty string.
             return QJsonObject{
                 {QStringLiteral("name"),
                  office.database
                      .scalar(QStringLiteral("SELECT name FROM registers WHERE id = ?"), {id})
                      .value_or(QVariant())
                      .toString()}};
         },
         [](const Branches& branches, qint64 store, qint64 id, const QString& name) {
             branches.renameRegister(store, id, name);
         },
         QStringLiteral("register.rename"), QStringLiteral("register")});
}

} // namespace

RouteAnswer branchesPage(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Branches,
                     [](AdminContext& context) { return page(context, {}, 200); });
}

// The changing requests go through adminAction(), which receives the handler, while the display
// above uses adminPage().
RouteAnswer branchCreate(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Branches, create);
}

RouteAnswer branchRename(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Branches, renameBranch);
}

// Registers are handled under the same section as branches.
RouteAnswer registerRename(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Branches, renameRegister);
}

} // namespace kavenori::backoffice::admin
