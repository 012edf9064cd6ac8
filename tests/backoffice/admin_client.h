#pragma once

// A browser's side of the web admin for the suites: it keeps the cookies the back office
// sets (as a browser does, whatever the scheme), does not follow redirects, and sends
// forms with the token against cross-site requests of the last page it read.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kavenori::backoffice::testing {

struct Page {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QString text() const { return QString::fromUtf8(body); }
    QByteArray header(const QByteArray& name) const;
    QList<QByteArray> headersNamed(const QByteArray& name) const;
    // The value of the first hidden field of this name.
    QString field(const QString& name) const;
};

class AdminClient {
public:
    // `origin` as in "http://127.0.0.1:PORT" (BackOfficeFixture::origin()).
    explicit AdminClient(const QString& origin, const QByteArray& language = "en");

    // Signs in through the sign-in form; the answer to the form.
    Page signIn(const QString& email, const QString& password);
    Page get(const QString& path);
    // A urlencoded form; the csrf field is added from the last page read unless given.
    Page post(const QString& path, const QList<QPair<QString, QString>>& fields);
    // A multipart form with one file.
    Page postFile(const QString& path, const QList<QPair<QString, QString>>& fields,
                  const QString& fileField, const QString& fileName, const QByteArray& content);

    QString csrf() const { return _csrf; }
    QHash<QByteArray, QByteArray>& cookies() { return _cookies; }

private:
    Page send(const QByteArray& method, const QString& path, const QByteArray& body,
              const QByteArray& contentType);

    QString _origin;
    QNetworkAccessManager _network;
    QHash<QByteArray, QByteArray> _cookies;
    QString _csrf;
};

} // namespace kavenori::backoffice::testing
