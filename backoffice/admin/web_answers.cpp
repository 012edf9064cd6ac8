/*
 * Builds the admin's HTML answers, redirects and cookie headers. Pages and redirects both pass
 * through withPageHeaders(), so a header added there reaches both.
 */
#include "backoffice/admin/web_answers.h"

namespace kavenori::backoffice::admin {

namespace {

// With 'self' alone for scripts and styles, the browser ignores inline ones: they must be in files
// of the same origin. Headers are appended, so one the caller already gave is not replaced.
HeaderList withPageHeaders(HeaderList headers) {
    headers.emplaceBack(
        QByteArrayLiteral("Content-Security-Policy"),
        QByteArrayLiteral("default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self';"
                          " font-src 'self'; form-action 'self'; frame-ancestors 'none';"
                          " base-uri 'none'; object-src 'none'"));
    headers.emplaceBack(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    headers.emplaceBack(QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY"));
    headers.emplaceBack(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("same-origin"));
    return headers;
}

} // namespace

WebAnswer htmlPage(int status, const QString& html, HeaderList headers) {
    return {status, QByteArrayLiteral("text/html; charset=utf-8"), html.toUtf8(),
            withPageHeaders(std::move(headers))};
}

WebAnswer redirectTo(const QString& path, HeaderList headers) {
    // Only paths of the admin: a redirect never leads elsewhere.
    const QString target =
        path.startsWith(u"/admin/") && !path.startsWith(u"//") ? path : QStringLiteral("/admin/");
    // For example "/stock" or a full address gives "/admin/" here.
    headers.append({"Location", target.toUtf8()});
    // 303 makes the browser fetch the target with GET, also after a POST.
    return {303, {}, {}, withPageHeaders(std::move(headers))};
}

QPair<QByteArray, QByteArray> setCookie(const QByteArray& name, const QByteArray& value,
                                        int maxAgeSeconds) {
    QByteArray cookie = name + '=' + value + "; Path=/admin/; HttpOnly; Secure; SameSite=Strict";
    // A negative age writes no Max-Age at all, which is what makes it a session cookie; 0 has to
    // be written out.
    if (maxAgeSeconds >= 0)
        cookie += "; Max-Age=" + QByteArray::number(maxAgeSeconds);
    return {"Set-Cookie", cookie};
}

} // namespace kavenori::backoffice::admin
