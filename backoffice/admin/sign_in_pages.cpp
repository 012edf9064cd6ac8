/*
 * Checks e-mail and password, opens admin sessions and closes them, and stores the browser's
 * language and the session's store. form() issues a token in a hidden field and in a cookie, and
 * signIn() accepts a submission only when the two match. After that come the size limits, the
 * throttle, the account check and the search for a store the user administers, and only then is a
 * session opened. Refusals after the form has been read show the form again with a message and a
 * fitting status.
 */
#include "backoffice/admin/sign_in_pages.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/admin_texts.h"
#include "backoffice/admin/page_layout.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/auth/tokens.h"
#include "backoffice/back_office.h"

namespace kavenori::backoffice::admin {

namespace {

// Lifetime of the cookie that holds the form token. A form sent after this hour arrives without
// its cookie and gets the formExpired answer.
constexpr int signInFormSeconds = 3600;
// One year, 31,536,000 seconds, which still fits an int.
constexpr int languageSeconds = 365 * 24 * 3600;
// This and the password limit repeat the maxlength values written in form(); change them together.
constexpr qsizetype maxEmailLength = 254;
constexpr qsizetype maxPasswordLength = 1024;

// Where to go once signed in: a page of the admin, never elsewhere.
QString nextPage(const QString& next) {
    // The required "/admin/" prefix sends full addresses and those starting with two slashes to
    // the catalogue instead. The sign-in page is excluded too, since it would take a user who has
    // just signed in back to where they were.
    if (next.startsWith(u"/admin/") && !next.startsWith(u"/admin/login") && !next.contains(u'\\'))
        return next;
    return QStringLiteral("/admin/catalogue");
}

// Draws a new token on each call and sends it in both the page and the cookie, so a refused
// attempt comes back with a fresh pair. The e-mail can be filled in again; the password is not.
WebAnswer form(Language language, const QString& next, const QString& email, const QString& problem,
               int status) {
    const QByteArray formToken = newToken();
    Html body;
    if (!problem.isEmpty())
        body.raw("<p class=\"notice error\" role=\"alert\">").text(problem).raw("</p>");
    body.raw("<form method=\"post\" action=\"/admin/login\" class=\"card stacked\">"
             "<input type=\"hidden\" name=\"form\" value=\"")
        .text(QString::fromLatin1(formToken))
        .raw("\"><input type=\"hidden\" name=\"next\" value=\"")
        .text(next)
        .raw("\"><label>")
        .text(tr(language, texts::email))
        .raw("<input type=\"email\" name=\"email\" autocomplete=\"username\" required"
             " maxlength=\"254\" value=\"")
        .text(email)
        .raw("\"></label><label>")
        .text(tr(language, texts::password))
        .raw("<input type=\"password\" name=\"password\" autocomplete=\"current-password\""
             " required maxlength=\"1024\"></label><button type=\"submit\" class=\"primary\">")
        .text(tr(language, texts::signIn))
        .raw("</button></form>");
    return htmlPage(status, bareLayout(language, tr(language, texts::signInTitle), body),
                    {setCookie(signInCookie, formToken, signInFormSeconds)});
}

} // namespace

RouteAnswer signInPage(BackOffice& office, const ApiRequest& request) {
    const Language language = languageOf(request);
    // A browser with an open session skips the form and goes straight on.
    if (office.adminSessions.find(cookiesOf(request).value(sessionCookie)))
        return redirectTo(nextPage(request.queryValue(QStringLiteral("next"))));
    const bool expired = request.queryValue(QStringLiteral("expired")) == u"1";
    return form(language, request.queryValue(QStringLiteral("next")), {},
                expired ? tr(language, texts::sessionExpired) : QString(), 200);
}

RouteAnswer signIn(BackOffice& office, const ApiRequest& request) {
    const Language language = languageOf(request);
    const std::optional<FormData> sent = formOf(request);
    if (!sent)
        return refusalPage(language, 400, tr(language, texts::unreadableForm));
    // The form must come from the sign-in page this browser was given (its token is in the
    // cookie set with it), so another site cannot sign a browser in to an account of its own.
    const QByteArray expected = cookiesOf(request).value(signInCookie);
    // The test for an empty cookie value is needed: with no cookie, a form without a token would
    // compare equal to it.
    if (expected.isEmpty() || sent->value(QStringLiteral("form")).toUtf8() != expected)
        return form(language, sent->value(QStringLiteral("next")), {},
                    tr(language, texts::formExpired), 403);
    // Normalized before the throttle and the account check, so they are all given the same
    // spelling of an address.
    const QString email = Accounts::normalizedEmail(sent->value(QStringLiteral("email")));
    const QString password = sent->value(QStringLiteral("password"));
    const QString next = sent->value(QStringLiteral("next"));
    // Gives the same message and status as a wrong password. It returns before failed() is called,
    // so the throttle does not count it.
    if (email.isEmpty() || email.size() > maxEmailLength || password.size() > maxPasswordLength)
        return form(language, next, {}, tr(language, texts::wrongCredentials), 401);

    const QString& client = request.clientAddress;
    // Asked before the password is checked, so while a wait is running even the right password is
    // refused.
    if (const int wait = office.throttle.wait(email, client); wait > 0) {
        office.log.write(QStringLiteral("admin sign-in refused from %1: too many failures, %2 s"
                                        " to wait")
                             .arg(client)
                             .arg(wait));
        // The wait in seconds is given twice, in the message for the reader and in Retry-After for
        // the client program.
        WebAnswer answer =
            form(language, next, email, tr(language, texts::tooManyAttempts).arg(wait), 429);
        answer.headers.append({"Retry-After", QByteArray::number(wait)});
        return answer;
    }
    const std::optional<qint64> user = office.accounts.signIn(email, password);
    if (!user) {
        office.throttle.failed(email, client);
        office.log.write(
            QStringLiteral("admin sign-in refused from %1: wrong e-mail or password").arg(client));
        return form(language, next, email, tr(language, texts::wrongCredentials), 401);
    }
    office.throttle.succeeded(email, client);
    // The password was right by now, so the throttle has already been told of success. Having no
    // store to administer is a 403, not a failed attempt.
    const QList<StoreChoice> stores = administeredStores(office, *user);
    if (stores.isEmpty())
        return form(language, next, email, tr(language, texts::noAdminAccess), 403);
    // The session starts on the first store of the list; chooseStore() can change it later.
    const QByteArray token = office.adminSessions.open(*user, stores.first().id);
    // Emptying the sign-in cookie uses up the form token: sending the same form again fails the
    // match at the top.
    return redirectTo(nextPage(next),
                      {setCookie(sessionCookie, token, -1), setCookie(signInCookie, {}, 0)});
}

RouteAnswer signOut(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Catalogue, [&](AdminContext& context) {
        // Emptying the cookie alone would leave the session open in adminSessions.
        office.adminSessions.close(context.token);
        return redirectTo(QStringLiteral("/admin/login"), {setCookie(sessionCookie, {}, 0)});
    });
}

WebAnswer chooseLanguage(const ApiRequest& request) {
    // The requested value passes through a Language and back to a code, so the cookie holds one of
    // codeOf()'s results and not the text sent.
    const QString code = codeOf(admin::languageOf(request.queryValue(QStringLiteral("set"))));
    const QString back = request.queryValue(QStringLiteral("back"));
    return redirectTo(back.startsWith(u"/admin/") ? back : QStringLiteral("/admin/"),
                      {setCookie(languageCookie, code.toLatin1(), languageSeconds)});
}

RouteAnswer chooseStore(BackOffice& office, const ApiRequest& request) {
    return adminAction(office, request, Section::Catalogue, [&](AdminContext& context) {
        const QString uuid = context.form.value(QStringLiteral("store"));
        // Only a store from the user's own list is accepted. An unknown uuid changes nothing, and
        // the redirect still follows.
        for (const StoreChoice& store : std::as_const(context.stores))
            if (store.uuid == uuid)
                office.adminSessions.chooseStore(context.token, store.id);
        return redirectTo(QStringLiteral("/admin/catalogue"));
    });
}

} // namespace kavenori::backoffice::admin
