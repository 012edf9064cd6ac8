#include "backoffice/back_office.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/http/http_front.h"
#include "backoffice/pos/bootstrap_body.h"
#include "backoffice/routes.h"

#include <functional>

namespace kavenori::backoffice {

namespace {

struct StoreScope {
    qint64 userId = 0;
    qint64 storeId = 0;
    QString storeUuid;
    Membership membership;
};

using StoreWork = std::function<RouteAnswer(const StoreScope&)>;
using BranchWork = std::function<RouteAnswer(const StoreScope&, qint64 branchId)>;

// Runs `work` once the bearer token is current and the storeUuid parameter names a
// store of its user.
RouteAnswer inStore(const BackOffice& office, const ApiRequest& request, const StoreWork& work) {
    const std::optional<QByteArray> token = request.bearerToken();
    if (!token)
        return ApiAnswer::refusal(401, QStringLiteral("Authentification requise."));
    const std::optional<qint64> user = office.sessions.userOf(*token);
    if (!user)
        return ApiAnswer::refusal(401, QStringLiteral("Jeton d'accès invalide ou expiré."));
    const QString storeUuid = request.queryValue(QStringLiteral("storeUuid"));
    if (storeUuid.isEmpty())
        return ApiAnswer::refusal(400, QStringLiteral("Paramètre « storeUuid » manquant."));
    const std::optional<Membership> membership = office.accounts.membership(*user, storeUuid);
    if (!membership)
        return ApiAnswer::refusal(403, QStringLiteral("Vous n'avez pas accès à cette boutique."));
    return work({*user, membership->storeId, storeUuid, *membership});
}

// inStore, and the branchUuid parameter names a branch of that store.
RouteAnswer inBranch(const BackOffice& office, const ApiRequest& request, const BranchWork& work) {
    return inStore(office, request, [&](const StoreScope& scope) -> RouteAnswer {
        const QString branchUuid = request.queryValue(QStringLiteral("branchUuid"));
        if (branchUuid.isEmpty())
            return ApiAnswer::refusal(400, QStringLiteral("Paramètre « branchUuid » manquant."));
        const std::optional<qint64> branch =
            office.branches.branchInStore(scope.storeId, branchUuid);
        if (!branch)
            return ApiAnswer::refusal(404,
                                      QStringLiteral("Agence introuvable dans cette boutique."));
        return work(scope, *branch);
    });
}

ApiAnswer listBranches(const BackOffice& office, const StoreScope& scope) {
    return ApiAnswer::data({{QStringLiteral("branches"), office.branches.records(scope.storeId)}});
}

ApiAnswer createBranch(BackOffice& office, const StoreScope& scope, const ApiRequest& request) {
    if (!mayManageStore(scope.membership))
        return ApiAnswer::refusal(403, QStringLiteral("Votre rôle dans cette boutique ne permet"
                                                      " pas de créer une agence."));
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body)
        return ApiAnswer::unreadableBody();
    FieldReader fields(*body);
    BranchDraft draft;
    draft.name = fields.displayText(QStringLiteral("name"), maxBranchNameLength);
    draft.code = fields.displayText(QStringLiteral("code"), maxBranchCodeLength);
    const QJsonValue address = body->value(QStringLiteral("address"));
    if (!address.isString() && !address.isUndefined() && !address.isNull())
        fields.fail(QStringLiteral("« address » doit être un texte."));
    else
        draft.address =
            fields.optionalDisplayText(QStringLiteral("address"), maxBranchAddressLength)
                .value_or(QString());
    if (!fields.ok())
        return ApiAnswer::refusal(422, fields.problem());
    const QString uuid = office.branches.create(scope.storeId, draft);
    if (uuid.isEmpty())
        return ApiAnswer::refusal(
            409,
            QStringLiteral("Le code « %1 » est déjà utilisé dans cette boutique.").arg(draft.code));
    return ApiAnswer::data(
        {{QStringLiteral("branch"), office.branches.record(*office.branches.branchId(uuid))}}, 201);
}

ApiAnswer changes(const BackOffice& office, const ApiRequest& request, qint64 storeId,
                  qint64 branchId) {
    const QString cursor = request.queryValue(QStringLiteral("cursor"));
    const std::optional<qint64> after =
        cursor.isEmpty() ? std::optional<qint64>(0) : office.feed.cursorPosition(storeId, cursor);
    if (!after)
        return ApiAnswer::refusal(400, QStringLiteral("Curseur invalide."));
    const qint64 upTo = office.feed.position(storeId);
    const ProductChanges changed = office.records.changed(storeId, branchId, *after, upTo);
    return ApiAnswer::data({{QStringLiteral("products"), changed.products},
                            {QStringLiteral("deletedProductUuids"), changed.deletedProductUuids},
                            {QStringLiteral("cursor"), ChangeFeed::cursorText(upTo)}});
}

ApiAnswer uploadOperations(const BackOffice& office, const StoreScope& scope,
                           const ApiRequest& request) {
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body)
        return ApiAnswer::unreadableBody();
    const QJsonValue operations = body->value(QStringLiteral("operations"));
    if (!operations.isArray())
        return ApiAnswer::refusal(400, QStringLiteral("« operations » doit être une liste."));
    const int limit = office.options.maxOperationsPerRequest;
    if (operations.toArray().size() > limit)
        return ApiAnswer::refusal(413, QStringLiteral("Au plus %1 opérations par envoi : envoyez"
                                                      " les suivantes dans un autre envoi.")
                                           .arg(limit));
    return ApiAnswer::data(
        {{QStringLiteral("results"),
          office.operations.apply({scope.membership, scope.storeUuid, scope.userId},
                                  operations.toArray())}});
}

} // namespace

void addPosRoutes(HttpFront& front, BackOffice& office) {
    using Method = HttpFront::Method;
    using Kind = HttpFront::Kind;
    using Lane = HttpFront::Lane;
    front.add(Method::Get, apiPath(QStringLiteral("/pos/branches")), Kind::Api, Lane::Requests,
              [&office](const ApiRequest& request) {
                  return inStore(office, request, [&](const StoreScope& scope) {
                      return listBranches(office, scope);
                  });
              });
    front.add(Method::Post, apiPath(QStringLiteral("/pos/branches")), Kind::Api, Lane::Requests,
              [&office](const ApiRequest& request) {
                  return inStore(office, request, [&](const StoreScope& scope) {
                      return createBranch(office, scope, request);
                  });
              });
    front.add(Method::Get, apiPath(QStringLiteral("/pos/bootstrap")), Kind::Api, Lane::Requests,
              [&office](const ApiRequest& request) {
                  return inBranch(office, request, [&](const StoreScope& scope, qint64 branch) {
                      return bootstrapBody(office, scope.storeId, branch);
                  });
              });
    front.add(Method::Get, apiPath(QStringLiteral("/pos/changes")), Kind::Api, Lane::Requests,
              [&office](const ApiRequest& request) {
                  return inBranch(office, request, [&](const StoreScope& scope, qint64 branch) {
                      return changes(office, request, scope.storeId, branch);
                  });
              });
    front.add(Method::Post, apiPath(QStringLiteral("/pos/operations")), Kind::DroppableAfterWork,
              Lane::Uploads, [&office](const ApiRequest& request) {
                  return inStore(office, request, [&](const StoreScope& scope) {
                      return uploadOperations(office, scope, request);
                  });
              });
}

} // namespace kavenori::backoffice
