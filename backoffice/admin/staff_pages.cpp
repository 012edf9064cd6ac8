/*
 * Lists a store's members with forms to change them, and applies those changes. A GET renders
 * page(); each POST handler passes a small function to changeStaff(), which runs it, audits the
 * result and commits. On success the browser is redirected to the list with a "done" word that
 * doneNotice() turns into a message. On refusal the same page is rendered directly with status
 * 422, so the values typed into the add form are still at hand.
 */
#include "backoffice/admin/staff_pages.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/form_fields.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/problem_texts.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/back_office.h"

#include <QJsonObject>

namespace kavenori::backoffice::admin {

namespace {

QString roleLabel(const AdminContext& context, const std::optional<QString>& role) {
    if (!role)
        return context.t(texts::roleNone);
    if (*role == u"settings")
        return context.t(texts::roleSettings);
    if (*role == u"catalogue")
        return context.t(texts::roleCatalogue);
    if (*role == u"cashier")
        return context.t(texts::roleCashier);
    // A role without a label here is shown by its stored name, so it stays visible in the list.
    return *role;
}

// The first choice has an empty value and stands for having no role. The rest come from
// memberRoles(), so a role added there is offered here without a change, under its stored name
// until roleLabel() knows it.
QList<Choice> roleChoices(const AdminContext& context) {
    QList<Choice> choices{{QString(), roleLabel(context, std::nullopt)}};
    for (const QString& role : memberRoles())
        choices.append({role, roleLabel(context, role)});
    return choices;
}

// Writes the start of a form and leaves it open: the caller must add its own fields, the button
// and the closing tag. The action becomes the last part of the address, so "role" posts to
// /admin/staff/role. The hidden user field tells the handler which member is meant.
Html memberForm(const AdminContext& context, const char* action, const QString& userUuid) {
    Html form;
    form.raw("<form method=\"post\" action=\"/admin/staff/").raw(action).raw("\" class=\"inline\"");
    // Converted to QByteArray because == on two char pointers would compare addresses and not the
    // text.
    if (QByteArray(action) == "remove")
        form.raw(" data-confirm=\"").text(context.t(texts::removeMember)).raw(" ?\"");
    form.raw(">");
    form += csrfField(context);
    form.raw("<input type=\"hidden\" name=\"user\" value=\"").text(userUuid).raw("\">");
    return form;
}

Html memberRow(const AdminContext& context, const Member& member) {
    // On their own row the signed-in user gets only the password form. Leaving out the other two
    // is a matter of display: setRole() and removeMember() also receive the acting user's id.
    const bool self = member.userId == context.session.userId;
    Html row;
    row.raw("<tr><td>").text(member.name);
    if (self)
        row.raw(" <span class=\"help\">").text(context.t(texts::you)).raw("</span>");
    row.raw("</td><td dir=\"ltr\">")
        .text(member.email)
        .raw("</td><td>")
        .text(roleLabel(context, member.role))
        .raw("</td><td>");
    if (!self) {
        row += memberForm(context, "role", member.uuid);
        row.raw("<label><span class=\"visually-hidden\">")
            .text(context.t(texts::role))
            .raw("</span><select name=\"role\">");
        // A member without a role is compared as an empty string, which selects the first choice.
        for (const Choice& choice : roleChoices(context))
            row.raw("<option value=\"")
                .text(choice.value)
                .raw(choice.value == member.role.value_or(QString()) ? "\" selected>" : "\">")
                .text(choice.label)
                .raw("</option>");
        row.raw("</select></label><button type=\"submit\">")
            .text(context.t(texts::changeRole))
            .raw("</button></form>");
    }
    // Offered on each row, the user's own included. The minlength attribute acts in the browser
    // only; a password refused by Staff comes back as a problem and is shown by changeStaff().
    row += memberForm(context, "password", member.uuid);
    row.raw("<label><span class=\"visually-hidden\">")
        .text(context.t(texts::newPassword))
        .raw("</span><input type=\"password\" name=\"password\" autocomplete=\"new-password\""
             " minlength=\"8\" required placeholder=\"")
        .text(context.t(texts::newPassword))
        .raw("\"></label><button type=\"submit\">")
        .text(context.t(texts::resetPassword))
        .raw("</button></form>");
    if (!self) {
        row += memberForm(context, "remove", member.uuid);
        row.raw("<button type=\"submit\">")
            .text(context.t(texts::removeMember))
            .raw("</button></form>");
    }
    row.raw("</td></tr>");
    return row;
}

// Renders the member table and the form for adding one, both for a plain visit and after a refused
// change. It reads the members anew on each call. The add form is filled from context.form, so a
// refused addition keeps the e-mail, name and role that were sent.
RouteAnswer page(AdminContext& context, const QString& notice, bool isError, int status) {
    Html body;
    body.raw("<p class=\"help\">").text(context.t(texts::staffHelp)).raw("</p>");
    body.raw("<table><thead><tr>");
    body += columnHeadings(context, {{texts::name}, {texts::email}, {texts::role}});
    // An extra heading without text, because memberRow() writes four cells: the fourth holds the
    // forms.
    body.raw("<th scope=\"col\"></th></tr></thead><tbody>");
    for (const Member& member : context.office.staff.members(context.store.id))
        body += memberRow(context, member);
    body.raw("</tbody></table><section class=\"card\"><h2>")
        .text(context.t(texts::addMember))
        .raw("</h2><form method=\"post\" action=\"/admin/staff/add\" class=\"grid\">");
    body += csrfField(context);
    // Stays empty: a staff problem is shown as the page's notice, not beside a field.
    const FieldProblems none;
    body += inputField(context.language,
                       {QStringLiteral("email"), context.t(texts::email),
                        context.form.value(QStringLiteral("email")), QStringLiteral("email"),
                        QStringLiteral("required maxlength=\"254\" dir=\"ltr\"")},
                       none);
    // Unlike the e-mail, the name and first password are not marked required, so the browser sends
    // them even when empty and addMember() decides.
    body += inputField(context.language,
                       {QStringLiteral("name"), context.t(texts::name),
                        context.form.value(QStringLiteral("name")), QStringLiteral("text"),
                        QStringLiteral("maxlength=\"120\"")},
                       none);
    // The value is left blank on purpose, so a password that was sent is not written back into the
    // page.
    body += inputField(context.language,
                       {QStringLiteral("password"),
                        context.t(texts::firstPassword),
                        {},
                        QStringLiteral("password"),
                        QStringLiteral("minlength=\"8\" autocomplete=\"new-password\"")},
                       none);
    // Starts at cashier when no role was sent.
    body += selectField(QStringLiteral("role"), context.t(texts::role), roleChoices(context),
                        context.form.value(QStringLiteral("role"), QStringLiteral("cashier")));
    body.raw("<div class=\"actions\"><button type=\"submit\" class=\"primary\">")
        .text(context.t(texts::add))
        .raw("</button></div></form></section>");
    return htmlPage(status, layout(context, context.t(texts::staffTitle), body, notice, isError));
}

// The words must match what changeStaff() puts in the address: the part of the action after the
// dot, or "joined". An unknown word gives no notice.
QString doneNotice(const AdminContext& context) {
    const QString done = context.request.queryValue(QStringLiteral("done"));
    if (done == u"add")
        return context.t(texts::memberAdded);
    if (done == u"joined")
        return context.t(texts::memberJoined);
    if (done == u"password")
        return context.t(texts::passwordChanged);
    if (done == u"role")
        return context.t(texts::roleChanged);
    if (done == u"remove")
        return context.t(texts::memberRemoved);
    return {};
}

using StaffWork = std::function<StaffChange(const Staff& staff, const AdminContext& context)>;

// Makes the change and audits it in one transaction, or shows why it was refused.
RouteAnswer changeStaff(AdminContext& context, const QString& action, const StaffWork& work) {
    // Opened before the work runs, so that the change and its audit record are committed together.
    Database::Transaction transaction(context.office.database);
    const StaffChange change = work(context.office.staff, context);
    // Returns without reaching commit() or the audit record.
    if (change.problem)
        return page(context, staffProblemText(context.language, *change.problem), true, 422);
    // Names the member in the audit record by the state after the change, or by the state before
    // it when there is none after. If both are missing, the e-mail is recorded as empty.
    const std::optional<Member>& member = change.after ? change.after : change.before;
    context.office.audit.record({context.store.id, context.session.userId, action,
                                 member ? member->email : QString(), auditRecordOf(change.before),
                                 auditRecordOf(change.after)});
    transaction.commit();
    // Takes what follows the dot: in "member.add" the dot is at 6, so mid(7) gives "add". Without
    // a dot indexOf() gives -1 and the whole action is kept.
    QString done = action.mid(action.indexOf(u'.') + 1);
    // Replaces "add", so the notice can say that an account which already existed was joined to
    // the store.
    if (change.joinedExistingAccount)
        done = QStringLiteral("joined");
    // Redirecting after the commit means that reloading the page repeats a GET and not the change.
    return redirectTo(QStringLiteral("/admin/staff?done=") + done);
}

// The store id comes from the context and not from the form, here and in the three handlers below,
// so a posted field cannot choose another store.
RouteAnswer add(AdminContext& context) {
    return changeStaff(
        context, QStringLiteral("member.add"), [](const Staff& staff, const AdminContext& on) {
            return staff.addMember(on.store.id, on.form.value(QStringLiteral("email")),
                                   on.form.value(QStringLiteral("name")),
                                   on.form.value(QStringLiteral("password")),
                                   on.form.value(QStringLiteral("role")));
        });
}

// Passes no acting user, unlike role() and remove(), which fits the password form being offered on
// the user's own row.
RouteAnswer password(AdminContext& context) {
    return changeStaff(
        context, QStringLiteral("member.password"), [](const Staff& staff, const AdminContext& on) {
            return staff.resetPassword(on.store.id, on.form.value(QStringLiteral("user")),
                                       on.form.value(QStringLiteral("password")));
        });
}

// Choosing "no role" posts an empty string, which reaches setRole() as it is.
RouteAnswer role(AdminContext& context) {
    return changeStaff(
        context, QStringLiteral("member.role"), [](const Staff& staff, const AdminContext& on) {
            return staff.setRole(on.store.id, on.form.value(QStringLiteral("user")),
                                 on.form.value(QStringLiteral("role")), on.session.userId);
        });
}

RouteAnswer remove(AdminContext& context) {
    return changeStaff(
        context, QStringLiteral("member.remove"), [](const Staff& staff, const AdminContext& on) {
            return staff.removeMember(on.store.id, on.form.value(QStringLiteral("user")),
                                      on.session.userId);
        });
}

} // namespace

// Viewing goes through adminPage(), while the four changes below go through adminAction(), each
// with its handler from above.
RouteAnswer staffPage(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Staff, [](AdminContext& context) {
        return page(context, doneNotice(context), false, 200);
    });
}

RouteAnswer staffAdd(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Staff, add);
}

RouteAnswer staffPassword(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Staff, password);
}

RouteAnswer staffRole(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Staff, role);
}

RouteAnswer staffRemove(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Staff, remove);
}

} // namespace kavenori::backoffice::admin
