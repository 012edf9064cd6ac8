/*
 * Answers the point-of-sale requests: listing and creating branches, a branch's full first load,
 * its later changes, and uploads of operations. Each handler runs behind inStore, which checks the
 * token, the store and the user's membership; those tied to a branch run behind inBranch, which
 * adds the branch check. These two answer refusals themselves, so a handler starts from a known
 * user, store and, where needed, branch. A client loads the bootstrap once, then asks for changes
 * with the cursor of its previous answer.
 */
#include "backoffice/back_office.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/http/http_front.h"
#include "backoffice/http/reply_language.h"
#include "backoffice/pos/bootstrap_body.h"
#include "backoffice/routes.h"

#include <functional>

namespace kavenori::backoffice {

namespace {

// Filled by inStore after its checks, so work that receives one can rely on the user being a
// member of that store. It lasts only for the call; what runs later must copy what it needs, as
// the bootstrap does with the store's id.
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
    // The token is checked before the parameters, so a caller without a current one gets 401
    // whatever store it names.
    const std::optional<QByteArray> token = request.bearerToken();
    if (!token)
        return ApiAnswer::refusal(401, say(u"Authentification requise.", u"المصادقة مطلوبة.",
                                           u"Authentication required."));
    const std::optional<qint64> user = office.sessions.userOf(*token);
    if (!user)
        return ApiAnswer::refusal(401, say(u"Jeton d'accès invalide ou expiré.",
                                           u"رمز الوصول غير صالح أو منتهي الصلاحية.",
                                           u"Invalid or expired access token."));
    const QString storeUuid = request.queryValue(QStringLiteral("storeUuid"));
    if (storeUuid.isEmpty())
        return ApiAnswer::refusal(400, say(u"Paramètre « storeUuid » manquant.",
                                           u"المعامل « storeUuid » مفقود.",
                                           u"Missing “storeUuid” parameter."));
    // User and store are looked up together, so a store that doesn't exist and one the user
    // doesn't belong to get the same 403.
    const std::optional<Membership> membership = office.accounts.membership(*user, storeUuid);
    if (!membership)
        return ApiAnswer::refusal(403, say(u"Vous n'avez pas accès à cette boutique.",
                                           u"ليس لديك وصول إلى هذا المتجر.",
                                           u"You have no access to this store."));
    return work({*user, membership->storeId, storeUuid, *membership});
}

// inStore, and the branchUuid parameter names a branch of that store.
RouteAnswer inBranch(const BackOffice& office, const ApiRequest& request, const BranchWork& work) {
    // Capturing by reference works because inStore runs this before it returns.
    return inStore(office, request, [&](const StoreScope& scope) -> RouteAnswer {
        const QString branchUuid = request.queryValue(QStringLiteral("branchUuid"));
        if (branchUuid.isEmpty())
            return ApiAnswer::refusal(400, say(u"Paramètre « branchUuid » manquant.",
                                               u"المعامل « branchUuid » مفقود.",
                                               u"Missing “branchUuid” parameter."));
        // The branch is sought within the store already checked, so another store's branch gets
        // the same 404 as an unknown one.
        const std::optional<qint64> branch =
            office.branches.branchInStore(scope.storeId, branchUuid);
        if (!branch)
            return ApiAnswer::refusal(404, say(u"Agence introuvable dans cette boutique.",
                                               u"الفرع غير موجود في هذا المتجر.",
                                               u"Branch not found in this store."));
        return work(scope, *branch);
    });
}

// Needs no role beyond membership, unlike creating a branch.
ApiAnswer listBranches(const BackOffice& office, const StoreScope& scope) {
    return ApiAnswer::data({{QStringLiteral("branches"), office.branches.records(scope.storeId)}});
}

ApiAnswer createBranch(BackOffice& office, const StoreScope& scope, const ApiRequest& request) {
    // The role is checked before the body is read, so a member without the right gets 403 even for
    // an unreadable body.
    if (!mayManageStore(scope.membership))
        return ApiAnswer::refusal(
            403, say(u"Votre rôle dans cette boutique ne permet pas de créer une agence.",
                     u"دورك في هذا المتجر لا يسمح بإنشاء فرع.",
                     u"Your role in this store does not allow creating a branch."));
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body)
        return ApiAnswer::unreadableBody();
    FieldReader fields(*body);
    BranchDraft draft;
    draft.name = fields.displayText(QStringLiteral("name"), maxBranchNameLength);
    draft.code = fields.displayText(QStringLiteral("code"), maxBranchCodeLength);
    // The address may be missing or null, and then ends up as an empty text. A value of another
    // type, such as 12 or a list, is refused with 422 rather than passed over as if it were
    // absent.
    const QJsonValue address = body->value(QStringLiteral("address"));
    if (!address.isString() && !address.isUndefined() && !address.isNull())
        fields.fail(say(u"« address » doit être un texte.", u"« address » يجب أن يكون نصًا.",
                        u"“address” must be a text."));
    else
        draft.address =
            fields.optionalDisplayText(QStringLiteral("address"), maxBranchAddressLength)
                .value_or(QString());
    // The fields are all read before this one check, and nothing is written until it has passed.
    if (!fields.ok())
        return ApiAnswer::refusal(422, fields.problem());
    // An empty uuid is how create() reports that the code is taken; it becomes a 409 that quotes
    // the code.
    const QString uuid = office.branches.create(scope.storeId, draft);
    if (uuid.isEmpty())
        return ApiAnswer::refusal(409, say(u"Le code « %1 » est déjà utilisé dans cette boutique.",
                                           u"الرمز « %1 » مستخدم بالفعل في هذا المتجر.",
                                           u"The code “%1” is already used in this store.")
                                           .arg(draft.code));
    // The new branch is read back through its uuid, so the answer has the same record form as the
    // bootstrap's. The id is used unchecked, which relies on the branch just created being found.
    return ApiAnswer::data(
        {{QStringLiteral("branch"), office.branches.record(*office.branches.branchId(uuid))}}, 201);
}

// Gives the products changed and deleted after the client's cursor. Without a cursor it starts
// from position 0, while a cursor that can't be read for this store is refused rather than taken
// as a fresh start.
ApiAnswer changes(const BackOffice& office, const ApiRequest& request, qint64 storeId,
                  qint64 branchId) {
    const QString cursor = request.queryValue(QStringLiteral("cursor"));
    const std::optional<qint64> after =
        cursor.isEmpty() ? std::optional<qint64>(0) : office.feed.cursorPosition(storeId, cursor);
    if (!after)
        return ApiAnswer::refusal(400,
                                  say(u"Curseur invalide.", u"مؤشر غير صالح.", u"Invalid cursor."));
    // The end is fixed before the products are read and is also the cursor handed back. If it is
    // 120 and change 121 lands during the read, the client returns with 120 and gets 121 next
    // time; taking the position after the read could skip that change.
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
    // A missing key reads as undefined, which is no array either, so it gets the same 400. An
    // empty list passes.
    const QJsonValue operations = body->value(QStringLiteral("operations"));
    if (!operations.isArray())
        return ApiAnswer::refusal(400, say(u"« operations » doit être une liste.",
                                           u"« operations » يجب أن تكون قائمة.",
                                           u"“operations” must be a list."));
    const int limit = office.options.maxOperationsPerRequest;
    // Too long a list is refused whole, before an operation is applied. With a limit of 100, a
    // list of 100 passes and one of 101 gets 413, with the limit in the message so that the client
    // can split it.
    if (operations.toArray().size() > limit)
        return ApiAnswer::refusal(
            413,
            say(u"Au plus %1 opérations par envoi : envoyez les suivantes dans un autre envoi.",
                u"%1 عملية على الأكثر في كل إرسال: أرسل الباقي في إرسال آخر.",
                u"At most %1 operations per upload: send the rest in another upload.")
                .arg(limit));
    // The results are part of the answer, so nothing is sent before apply() has returned.
    return ApiAnswer::data({{QStringLiteral("results"),
                             office.uploads.apply({scope.membership, scope.storeUuid, scope.userId},
                                                  operations.toArray())}});
}

} // namespace

// The handlers hold office by reference and run long after this call, so it must live as long as
// the front can still call them.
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
                  // Only the checks are done by the time this returns. The products are read
                  // later, as the body is written, so a refusal still goes out as an ordinary
                  // answer with its own status.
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
    // Uploads have a lane apart from the one that the four other routes share.
    front.add(Method::Post, apiPath(QStringLiteral("/pos/operations")), Kind::DroppableAfterWork,
              Lane::Uploads, [&office](const ApiRequest& request) {
                  return inStore(office, request, [&](const StoreScope& scope) {
                      return uploadOperations(office, scope, request);
                  });
              });
}

} // namespace kavenori::backoffice
