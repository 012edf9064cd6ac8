/*
 * Serves a fixed table of static files from the program's Qt resources, one GET route per row.
 * Each file is read once, while the routes are being added, and kept in memory inside its route's
 * handler, so a request touches no file. A resource that cannot be opened therefore stops the
 * program at that moment, not at a browser's first request.
 */
#include "backoffice/admin/admin_assets.h"

#include "backoffice/http/http_front.h"

#include <QFile>

#include <array>

namespace kavenori::backoffice::admin {

namespace {

struct Asset {
    const char* path;     // under /admin/assets/
    const char* resource; // in the back office's resources
    const char* type;
};

// The array's size is deduced from its rows, so a new file needs only a new row and its resource;
// the order has no meaning.
constexpr std::array assets{
    Asset{"admin.css", ":/admin/assets/admin.css", "text/css; charset=utf-8"},
    Asset{"admin.js", ":/admin/assets/admin.js", "text/javascript; charset=utf-8"},
    Asset{"logo.png", ":/admin/assets/logo.png", "image/png"},
    Asset{"fonts/Quicksand-400.ttf", ":/assets/fonts/Quicksand-400.ttf", "font/ttf"},
    Asset{"fonts/Quicksand-600.ttf", ":/assets/fonts/Quicksand-600.ttf", "font/ttf"},
    Asset{"fonts/Quicksand-700.ttf", ":/assets/fonts/Quicksand-700.ttf", "font/ttf"},
    Asset{"fonts/Cairo-400.ttf", ":/assets/fonts/Cairo-400.ttf", "font/ttf"},
    Asset{"fonts/Cairo-700.ttf", ":/assets/fonts/Cairo-700.ttf", "font/ttf"},
    Asset{"fonts/Cairo-800.ttf", ":/assets/fonts/Cairo-800.ttf", "font/ttf"},
};

QByteArray contentOf(const char* resource) {
    QFile file(QString::fromLatin1(resource));
    // qFatal ends the program, so no route is ever added with an empty body in place of its file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the admin's file %s is missing from the build", resource);
    return file.readAll();
}

} // namespace

void addAssetRoutes(HttpFront& front) {
    for (const Asset& asset : assets) {
        const WebAnswer answer{
            200,
            QByteArray(asset.type),
            contentOf(asset.resource),
            {{"Cache-Control", "public, max-age=86400"}, {"X-Content-Type-Options", "nosniff"}}};
        // The handler holds its own copy of the answer, because the loop's variable is gone before
        // the first request comes.
        front.add(HttpFront::Method::Get,
                  QStringLiteral("/admin/assets/") + QString::fromLatin1(asset.path),
                  HttpFront::Kind::Api, HttpFront::Lane::Requests,
                  [answer](const ApiRequest&) -> RouteAnswer { return answer; });
    }
}

} // namespace kavenori::backoffice::admin
