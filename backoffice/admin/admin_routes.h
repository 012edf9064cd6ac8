#pragma once

// The web admin under /admin/ on the back office's own port: pages rendered on the
// server, forms that work without script, for the store's owner and its managers.

namespace kavenori::backoffice {
struct BackOffice;
class HttpFront;
} // namespace kavenori::backoffice

namespace kavenori::backoffice::admin {

void addAdminRoutes(HttpFront& front, BackOffice& office);

} // namespace kavenori::backoffice::admin
