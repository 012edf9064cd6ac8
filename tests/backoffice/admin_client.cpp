/*
 * A small HTTP client that behaves like a browser towards the admin pages and hands each answer
 * back as a Page. The get and post calls all go through send(), which waits for the reply and then
 * takes over the cookies and the csrf token it finds there. Later requests carry those values, so
 * a page containing the form token has to be fetched before a post that needs one. Redirects are
 * returned to the caller and not followed.
 */
#include "admin_client.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrlQuery>

namespace kavenori::backoffice::testing {

// Gives the first match only. An empty result can mean a missing header or one with an empty
// value.
QByteArray Page::header(const QByteArray& name) const {
    const QList<QByteArray> all = headersNamed(name);
    return all.isEmpty() ? QByteArray() : all.first();
}

// Header names are matched without regard to case, as HTTP requires.
QList<QByteArray> Page::headersNamed(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

QString Page::field(const QString& name) const {
    // Finds the value only when the name attribute comes before it in the same tag; [^>] stops the
    // match from running into the next one. The first matching tag wins, and no match gives an
    // empty string.
    const QRegularExpression input(QStringLiteral("name=\"%1\"[^>]*? value=\"([^\"]*)\"")
                                       .arg(QRegularExpression::escape(name)));
    QString value = input.match(text()).captured(1);
    // The ampersand must come last. "&amp;lt;" then correctly becomes "&lt;"; replaced first, it
    // would be decoded a second time into "<".
    for (const auto& [reference, character] :
         {std::pair{QStringLiteral("&quot;"), QStringLiteral("\"")},
          std::pair{QStringLiteral("&#39;"), QStringLiteral("'")},
          std::pair{QStringLiteral("&lt;"), QStringLiteral("<")},
          std::pair{QStringLiteral("&gt;"), QStringLiteral(">")},
          std::pair{QStringLiteral("&amp;"), QStringLiteral("&")}})
        value.replace(reference, character);
    return value;
}

AdminClient::AdminClient(const QString& origin, const QByteArray& language) : _origin(origin) {
    _cookies.insert("kavenori_lang", language);
}

Page AdminClient::signIn(const QString& email, const QString& password) {
    // The login page is loaded first because the post needs its hidden "form" value, and because
    // send() picks up its cookies and csrf token on the way.
    const Page form = get(QStringLiteral("/admin/login"));
    return post(QStringLiteral("/admin/login"),
                {{QStringLiteral("form"), form.field(QStringLiteral("form"))},
                 {QStringLiteral("email"), email},
                 {QStringLiteral("password"), password}});
}

Page AdminClient::get(const QString& path) {
    return send("GET", path, {}, {});
}

Page AdminClient::post(const QString& path, const QList<QPair<QString, QString>>& fields) {
    QUrlQuery form;
    bool hasCsrf = false;
    for (const auto& [name, value] : fields) {
        // Encoded beforehand because QUrlQuery leaves a plus sign alone, and a form decoder reads
        // that as a space. "a+b" is sent as "a%2Bb".
        form.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)),
                          QString::fromUtf8(QUrl::toPercentEncoding(value)));
        hasCsrf = hasCsrf || name == u"csrf";
    }
    // A csrf field given by the caller is kept and nothing is added, so a test can send a wrong or
    // empty token on purpose.
    if (!hasCsrf && !_csrf.isEmpty())
        form.addQueryItem(QStringLiteral("csrf"),
                          QString::fromUtf8(QUrl::toPercentEncoding(_csrf)));
    return send("POST", path, form.toString(QUrl::FullyEncoded).toUtf8(),
                "application/x-www-form-urlencoded");
}

Page AdminClient::postFile(const QString& path, const QList<QPair<QString, QString>>& fields,
                           const QString& fileField, const QString& fileName,
                           const QByteArray& content) {
    const QByteArray boundary = "----kavenori-test-boundary-7d3f";
    QByteArray body;
    QList<QPair<QString, QString>> all = fields;
    // Unlike post(), this adds the stored token without looking for one in the fields, so callers
    // should not pass their own.
    all.append({QStringLiteral("csrf"), _csrf});
    for (const auto& [name, value] : all)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() +
                "\"\r\n\r\n" + value.toUtf8() + "\r\n";
    // The file is the last part, and the closing boundary ends with two extra dashes. The content
    // must not contain the boundary text itself.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + fileField.toUtf8() +
            "\"; filename=\"" + fileName.toUtf8() + "\"\r\nContent-Type: text/csv\r\n\r\n" +
            content + "\r\n--" + boundary + "--\r\n";
    return send("POST", path, body, "multipart/form-data; boundary=" + boundary);
}

Page AdminClient::send(const QByteArray& method, const QString& path, const QByteArray& body,
                       const QByteArray& contentType) {
    QNetworkRequest request(QUrl(_origin + path));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QByteArrayList cookies;
    // An empty value marks a cookie the server has deleted; it stays in the map but is not sent.
    for (auto cookie = _cookies.begin(); cookie != _cookies.end(); ++cookie)
        if (!cookie.value().isEmpty())
            cookies.append(cookie.key() + '=' + cookie.value());
    if (!cookies.isEmpty())
        request.setRawHeader("Cookie", cookies.join("; "));
    QNetworkReply* reply = _network.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    Page page;
    // The isFinished() check covers a reply that was done before the spy could see its signal.
    // After 30 seconds without an end, the page is returned unfilled. A connection that fails has
    // no status code, which reads as 0.
    if (reply->isFinished() || finished.wait(30000)) {
        page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        page.body = reply->readAll();
        page.headers = reply->rawHeaderPairs();
    }
    reply->deleteLater();
    // Qt joins repeated headers with a line feed.
    for (const QByteArray& joined : page.headersNamed("Set-Cookie"))
        for (const QByteArray& cookie : joined.split('\n')) {
            // Only the part before the first semicolon is name and value; the rest are attributes.
            // "a=b=c; Path=/" gives the name "a" and the value "b=c", since the split is at the
            // first equals sign.
            const QByteArray pair = cookie.split(';').first();
            const qsizetype equals = pair.indexOf('=');
            const bool deleted = cookie.contains("Max-Age=0");
            _cookies.insert(pair.left(equals).trimmed(),
                            deleted ? QByteArray() : pair.mid(equals + 1));
        }
    // A page without a token, such as a redirect, leaves the previous one in place for the next
    // post.
    if (const QString token = page.field(QStringLiteral("csrf")); !token.isEmpty())
        _csrf = token;
    return page;
}

} // namespace kavenori::backoffice::testing
