#pragma once

namespace kavenori::backoffice {

struct BackOffice;
class HttpFront;

// GET /health, without signing in, for monitoring and load balancers: 200 {"status":"ok"}
// once the database answers, 503 {"status":"unavailable"} otherwise. It says nothing else.
void addHealthRoute(HttpFront& front, BackOffice& office);

} // namespace kavenori::backoffice
