#pragma once

// The test hooks over HTTP, for the test and benchmark builds only: the back office that
// ships has no such routes. Give addTestHookRoutes as ServerOptions::extraRoutes.

namespace kavenori::backoffice {

struct BackOffice;
class HttpFront;

// /test/fail-next, /test/delay, /test/drop-after-commit, /test/reprice,
// /test/expire-access-tokens
void addTestHookRoutes(HttpFront& front, BackOffice& office);

} // namespace kavenori::backoffice
