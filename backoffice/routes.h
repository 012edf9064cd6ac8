#pragma once

namespace kavenori::backoffice {

struct BackOffice;
class HttpFront;

// /auth/login, /auth/refresh, /auth/logout
void addAuthRoutes(HttpFront& front, BackOffice& office);
// /pos/branches, /pos/bootstrap, /pos/changes, /pos/operations
void addPosRoutes(HttpFront& front, BackOffice& office);

} // namespace kavenori::backoffice
