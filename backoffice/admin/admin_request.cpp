/*
 * Guards the admin's pages and forms: adminPage and adminAction both lead into guarded, which
 * finds the session from its cookie, lists the stores the member administers, settles on one of
 * them and checks the role before it runs the page's own work. Session, stores and role are looked
 * up again on every request, so a role changed in the database counts from the next request on.
 * The work receives an AdminContext that lives only for that call and refers to the request, so it
 * must not be kept.
 */
#include "backoffice/admin/admin_request.h"

#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/back_office.h"

namespace kavenori::backoffice::admin {

namespace {

// Compares in constant time: a token must not be guessed byte by byte.
bool sameToken(const QString& a, const QString& b) {
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    // An empty token never matches, not even another empty one, so a form sent without its token
    // is refused. Only the length can end the comparison early.
    if (left.size() != right.size() || left.isEmpty())
        return false;
    unsigned char differences = 0;
    // Differing bits pile up over the whole length; stopping at the first mismatch would let the
    // time taken tell how many leading bytes were right.
    for (qsizetype i = 0; i < left.size(); ++i)
        differences |= static_cast<unsigned char>(left[i] ^ right[i]);
    return differences == 0;
}

QString userName(const BackOffice& office, qint64 userId) {
    return office.database.scalar(QStringLiteral("SELECT name FROM users WHERE id = ?"), {userId})
        .value_or(QVariant())
        .toString();
}

// The page asked for travels along in "next", with its own query: /admin/sales?day=1 is carried
// whole, encoded as a single value.
WebAnswer toSignIn(const ApiRequest& request, bool expired) {
    const QString next =
        request.path +
        (request.query.isEmpty() ? QString() : u'?' + request.query.toString(QUrl::FullyEncoded));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("next"), next);
    if (expired)
        query.addQueryItem(QStringLiteral("expired"), QStringLiteral("1"));
    return redirectTo(QStringLiteral("/admin/login?") + query.toString(QUrl::FullyEncoded),
                      {setCookie(sessionCookie, {}, 0)});
}

RouteAnswer guarded(BackOffice& office, const ApiRequest& request, Section section,
                    const AdminWork& work, bool action) {
    const Language language = languageOf(request);
    const QByteArray token = cookiesOf(request).value(sessionCookie);
    const std::optional<AdminSession> session = office.adminSessions.find(token);
    // A page can be asked for again after signing in, so it leads to the sign-in page; a sent form
    // cannot be repeated by a redirect, so it gets a 403. A cookie that came with a token but
    // matched no session counts as expired, while a first visit without one does not.
    if (!session)
        return action ? refusalPage(language, 403, tr(language, texts::sessionExpired))
                      : toSignIn(request, !token.isEmpty());
    const QList<StoreChoice> stores = administeredStores(office, session->userId);
    if (stores.isEmpty())
        return refusalPage(language, 403, tr(language, texts::noAdminAccess));
    // The first store by name is the default. The session's choice replaces it only while it is
    // still among the stores administered, so a membership withdrawn since then falls back to the
    // default.
    StoreChoice store = stores.first();
    for (const StoreChoice& choice : stores)
        if (session->storeId && choice.id == *session->storeId)
            store = choice;
    AdminContext context{
        request, office, language, token, *session, userName(office, session->userId),
        store,   stores, section,  {}};
    if (action) {
        const std::optional<FormData> form = formOf(request);
        if (!form)
            return refusalPage(language, 400, context.t(texts::unreadableForm));
        // The token is checked before the role and before any work, so a form from elsewhere
        // changes nothing.
        if (!sameToken(form->value(QStringLiteral("csrf")), session->csrfToken))
            return refusalPage(language, 403, context.t(texts::formExpired));
        context.form = *form;
    }
    if (!roleReaches(store.role, section))
        return htmlPage(403, layout(context, context.t(texts::forbidden),
                                    Html()
                                        .raw("<p class=\"notice error\">")
                                        .text(context.t(texts::forbidden))
                                        .raw("</p>")));
    return work(context);
}

} // namespace

// A missing role means full access, whereas a role that is present but unknown, or an empty
// string, reaches nothing.
bool roleReaches(const std::optional<QString>& role, Section section) {
    if (!role || *role == u"settings")
        return true;
    if (*role == u"catalogue")
        return section == Section::Catalogue || section == Section::Stock;
    return false;
}

QList<StoreChoice> administeredStores(const BackOffice& office, qint64 userId) {
    QList<StoreChoice> stores;
    Database::Rows row = office.database.run(
        QStringLiteral("SELECT s.id, s.uuid, s.name, m.role FROM memberships m JOIN stores s ON"
                       " s.id = m.store_id WHERE m.user_id = ? ORDER BY s.name, s.id"),
        {userId});
    while (row.next()) {
        StoreChoice store{row.value(0).toLongLong(), row.value(1).toString(),
                          row.value(2).toString(),
                          row.isNull(3) ? std::nullopt : std::optional(row.value(3).toString())};
        // Catalogue serves as the test because every role that reaches any section reaches this
        // one; cashiers' stores drop out here.
        if (roleReaches(store.role, Section::Catalogue))
            stores.append(store);
    }
    return stores;
}

Language languageOf(const ApiRequest& request) {
    return admin::languageOf(QString::fromLatin1(cookiesOf(request).value(languageCookie)));
}

RouteAnswer adminPage(BackOffice& office, const ApiRequest& request, Section section,
                      const AdminWork& work) {
    return guarded(office, request, section, work, false);
}

RouteAnswer adminAction(BackOffice& office, const ApiRequest& request, Section section,
                        const AdminWork& work) {
    return guarded(office, request, section, work, true);
}

// Uses the bare layout, since a refusal can come before there is any session or store to build a
// full page around.
WebAnswer refusalPage(Language language, int status, const QString& message) {
    Html body;
    body.raw("<p class=\"notice error\">")
        .text(message)
        .raw("</p><p><a href=\"/admin/\">")
        .text(tr(language, texts::adminName))
        .raw("</a></p>");
    return htmlPage(status, bareLayout(language, message, body));
}

} // namespace kavenori::backoffice::admin
