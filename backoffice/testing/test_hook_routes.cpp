/*
 * Adds POST routes through which tests make the back office fail, delay or drop answers, change
 * prices and expire access tokens. Every handler passes through one wrapper that parses the body,
 * lets the handler read its fields and act, then turns a field problem into a refusal. Handlers
 * must therefore ask fields.ok() after their last read and before acting.
 */
#include "backoffice/testing/test_hook_routes.h"
#include "backoffice/back_office.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/http/http_front.h"

#include <QJsonArray>

#include <algorithm>
#include <functional>
#include <limits>

namespace kavenori::backoffice {

namespace {

using HookWork = std::function<void(FieldReader&)>;

// Caps at the largest int before narrowing, which would otherwise wrap: 3000000000 becomes
// 2147483647.
int clamped(qint64 value) {
    return int(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

// Reads the body with `work`, which acts only once everything it read is valid.
ApiAnswer withBody(const ApiRequest& request, const HookWork& work) {
    // A blank body counts as an empty object, so a hook without fields can be called with no body.
    // Text that is not a JSON object is refused before the work runs.
    const std::optional<QJsonObject> body =
        request.body.trimmed().isEmpty() ? QJsonObject() : request.jsonObject();
    if (!body)
        return ApiAnswer::unreadableBody();
    FieldReader fields(*body);
    work(fields);
    // Catches problems found while reading as well as those the work reports itself through
    // fail().
    if (!fields.ok())
        return ApiAnswer::refusal(422, fields.problem());
    return ApiAnswer::data({});
}

} // namespace

void addTestHookRoutes(HttpFront& front, BackOffice& office) {
    using Method = HttpFront::Method;
    using Kind = HttpFront::Kind;
    constexpr HttpFront::Lane lane = HttpFront::Lane::Requests; // unused: hooks run at once
    // The handlers keep references to the hooks and the office, so the office must outlive the
    // routes.
    TestHooks& hooks = office.hooks;
    front.add(Method::Post, apiPath(QStringLiteral("/test/fail-next")), Kind::TestHook, lane,
              [&hooks](const ApiRequest& request) {
                  return withBody(request, [&](FieldReader& fields) {
                      const qint64 count = fields.integer(QStringLiteral("count"), 0);
                      const qint64 status = fields.integer(QStringLiteral("status"), 400);
                      // The status is tested only if reading went well, so an earlier problem is
                      // not replaced. The second ok() is needed because fail() may have just been
                      // called; the plain int(status) is reached only for an accepted status.
                      if (fields.ok() && !TestHooks::isFailureStatus(clamped(status)))
                          fields.fail(QStringLiteral("Statut de panne non pris en charge."));
                      if (fields.ok())
                          hooks.failNext(clamped(count), int(status));
                  });
              });
    front.add(Method::Post, apiPath(QStringLiteral("/test/delay")), Kind::TestHook, lane,
              [&hooks](const ApiRequest& request) {
                  return withBody(request, [&](FieldReader& fields) {
                      const qint64 milliseconds = fields.integer(QStringLiteral("milliseconds"), 0);
                      if (fields.ok())
                          hooks.delay(clamped(milliseconds));
                  });
              });
    front.add(Method::Post, apiPath(QStringLiteral("/test/drop-after-commit")), Kind::TestHook,
              lane, [&hooks](const ApiRequest& request) {
                  return withBody(request, [&](FieldReader& fields) {
                      const qint64 count = fields.integer(QStringLiteral("count"), 0);
                      if (fields.ok())
                          hooks.dropAfterCommit(clamped(count));
                  });
              });
    // A change of the catalogue from outside, as the back office's own screens make one:
    // {"uuids": [...], "price": N} sets the price of those products.
    front.add(Method::Post, apiPath(QStringLiteral("/test/reprice")), Kind::TestHook, lane,
              [&office](const ApiRequest& request) {
                  return withBody(request, [&](FieldReader& fields) {
                      const QJsonArray uuids = fields.array(QStringLiteral("uuids"));
                      const qint64 price = fields.integer(QStringLiteral("price"), 0);
                      // Stops before the loop, so a bad price or list changes no product at all.
                      if (!fields.ok())
                          return;
                      for (const QJsonValue& uuid : uuids)
                          office.catalogue.setPrice(uuid.toString(), price);
                  });
              });
    front.add(Method::Post, apiPath(QStringLiteral("/test/expire-access-tokens")), Kind::TestHook,
              lane, [&office](const ApiRequest& request) {
                  // No field is read, yet a malformed body is still refused and the tokens then
                  // stay as they are.
                  return withBody(request,
                                  [&](FieldReader&) { office.sessions.expireAccessTokens(); });
              });
}

} // namespace kavenori::backoffice
