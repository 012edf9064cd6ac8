/*
 * Ties each admin address and method to the function that answers it. Most addresses sit in one
 * table and are registered by one loop, in the lane for ordinary requests; sending the sign-in
 * form, choosing a language and the static files are registered apart. The handlers keep a
 * reference to the back office, so it must outlive the front they are added to.
 */
#include "backoffice/admin/admin_routes.h"

#include "backoffice/admin/admin_assets.h"
#include "backoffice/admin/admin_request.h"
#include "backoffice/admin/branch_pages.h"
#include "backoffice/admin/cash_pages.h"
#include "backoffice/admin/catalogue_pages.h"
#include "backoffice/admin/import_pages.h"
#include "backoffice/admin/log_pages.h"
#include "backoffice/admin/sales_pages.h"
#include "backoffice/admin/sign_in_pages.h"
#include "backoffice/admin/staff_pages.h"
#include "backoffice/admin/stock_pages.h"
#include "backoffice/admin/web_answers.h"
#include "backoffice/http/http_front.h"

namespace kavenori::backoffice::admin {

namespace {

using Page = RouteAnswer (*)(BackOffice&, const ApiRequest&);

// One table row. The same path may appear twice with different methods, as the import does: GET
// shows its page and POST takes the file.
struct Route {
    HttpFront::Method method;
    const char* path;
    Page page;
};

// Goes through the guard even though it only redirects, so a visitor without a session is sent to
// sign in first. The catalogue is the section every administering role reaches, so nobody who has
// a store is refused here.
RouteAnswer home(BackOffice& office, const ApiRequest& request) {
    return adminPage(office, request, Section::Catalogue,
                     [](AdminContext&) { return redirectTo(QStringLiteral("/admin/catalogue")); });
}

} // namespace

void addAdminRoutes(HttpFront& front, BackOffice& office) {
    using Method = HttpFront::Method;
    // Every row gets the Requests lane. The sign-in form's POST has the same signature as these
    // functions but needs another lane, so putting it here would let slow password checks hold up
    // ordinary pages. Anything that changes data is a POST, because only adminAction compares the
    // form's token.
    const Route routes[] = {
        {Method::Get, "/admin", home},
        {Method::Get, "/admin/", home},
        {Method::Get, "/admin/login", signInPage},
        {Method::Post, "/admin/logout", signOut},
        {Method::Post, "/admin/store", chooseStore},
        {Method::Get, "/admin/catalogue", catalogueList},
        {Method::Get, "/admin/catalogue/new", productNew},
        {Method::Get, "/admin/catalogue/edit", productEdit},
        {Method::Post, "/admin/catalogue/save", productSave},
        {Method::Post, "/admin/catalogue/archive", productArchive},
        {Method::Post, "/admin/catalogue/restore", productRestore},
        {Method::Get, "/admin/catalogue/import", catalogueImportPage},
        {Method::Post, "/admin/catalogue/import", catalogueImportPreview},
        {Method::Post, "/admin/catalogue/import/confirm", catalogueImportConfirm},
        {Method::Get, "/admin/catalogue/export.csv", catalogueExport},
        {Method::Get, "/admin/stock", stockPage},
        {Method::Post, "/admin/stock/change", stockChange},
        {Method::Get, "/admin/staff", staffPage},
        {Method::Post, "/admin/staff/add", staffAdd},
        {Method::Post, "/admin/staff/password", staffPassword},
        {Method::Post, "/admin/staff/role", staffRole},
        {Method::Post, "/admin/staff/remove", staffRemove},
        {Method::Get, "/admin/branches", branchesPage},
        {Method::Post, "/admin/branches/create", branchCreate},
        {Method::Post, "/admin/branches/rename", branchRename},
        {Method::Post, "/admin/registers/rename", registerRename},
        {Method::Get, "/admin/sales", salesPage},
        {Method::Get, "/admin/sales/view", saleView},
        {Method::Get, "/admin/sessions", cashSessionsPage},
        {Method::Get, "/admin/sessions/report", closingReportPage},
        {Method::Get, "/admin/rejected", rejectedPage},
        {Method::Get, "/admin/audit", auditPage},
    };
    for (const Route& route : routes)
        front.add(route.method, QString::fromLatin1(route.path), HttpFront::Kind::Api,
                  HttpFront::Lane::Requests,
                  [&office, page = route.page](const ApiRequest& request) -> RouteAnswer {
                      // The function pointer was copied into the closure, since the table is local
                      // and gone once the routes are added; the back office is held by reference.
                      return page(office, request);
                  });
    // Password checks take their time on purpose: they go to the sign-in lane.
    front.add(
        Method::Post, QStringLiteral("/admin/login"), HttpFront::Kind::Api, HttpFront::Lane::SignIn,
        [&office](const ApiRequest& request) -> RouteAnswer { return signIn(office, request); });
    // Choosing a language takes the request alone, without the back office, so its signature does
    // not fit the table. It also has to work for a reader who is not signed in yet.
    front.add(Method::Get, QStringLiteral("/admin/language"), HttpFront::Kind::Api,
              HttpFront::Lane::Requests,
              [](const ApiRequest& request) -> RouteAnswer { return chooseLanguage(request); });
    addAssetRoutes(front);
}

} // namespace kavenori::backoffice::admin
