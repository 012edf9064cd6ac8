/*
 * Registers a route that runs a trivial query on each request and reports whether the database
 * answered.
 */
#include "backoffice/health_route.h"

#include "backoffice/back_office.h"
#include "backoffice/http/http_front.h"

namespace kavenori::backoffice {

// The handler keeps a reference to office, which must outlive the route.
void addHealthRoute(HttpFront& front, BackOffice& office) {
    front.add(HttpFront::Method::Get, QStringLiteral("/health"), HttpFront::Kind::Api,
              HttpFront::Lane::Requests, [&office](const ApiRequest&) -> RouteAnswer {
                  bool up = false;
                  // A DatabaseError leaves up false, so an unreachable database becomes a 503
                  // instead of an exception leaving the handler.
                  try {
                      up = office.database.integer(QStringLiteral("SELECT 1")) == 1;
                  } catch (const DatabaseError&) {
                  }
                  return WebAnswer{
                      up ? 200 : 503,
                      QByteArrayLiteral("application/json"),
                      up ? QByteArrayLiteral(R"({"status":"ok"})")
                         : QByteArrayLiteral(R"({"status":"unavailable"})"),
                      {{QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")}}};
              });
}

} // namespace kavenori::backoffice
