/*
 * Fills a store with demo data through the back office's own services. seedDemo creates the user,
 * the store, the membership and the branches in that order, since each step needs an identifier
 * from an earlier one, then hands over to seedProducts. seedProducts also works alone on an
 * existing store and continues the generated series from the number of products already there.
 */
#include "backoffice/demo/demo_seed.h"

#include "backoffice/back_office.h"
#include "backoffice/demo/demo_catalogue.h"

namespace kavenori::backoffice {

namespace {

constexpr int demoProductCount = 200;

struct DemoBranch {
    BranchDraft draft;
    QStringList cashiers;
};

QList<DemoBranch> demoBranches() {
    return {
        {{QStringLiteral("Alger Centre"), QStringLiteral("ALG"),
          QStringLiteral("12 rue Didouche Mourad, Alger"), false, QStringLiteral("Caisse 1")},
         {QStringLiteral("Amina Benali"), QStringLiteral("Yacine Haddad")}},
        {{QStringLiteral("Entrepôt web"), QStringLiteral("WEB"),
          QStringLiteral("Zone industrielle, Oued Smar"), true, QStringLiteral("Caisse web")},
         {QStringLiteral("Nadia Cherif"), QStringLiteral("Karim Boudiaf")}},
    };
}

} // namespace

DemoSeed seedDemo(BackOffice& office, const QString& email, const QString& password) {
    // An e-mail already in use ends the call before anything is written; the password given is
    // then ignored.
    if (const std::optional<qint64> user = office.accounts.userWithEmail(email))
        return {office.accounts.firstStoreOf(*user), false};
    Database::Transaction transaction(office.database);
    const QString userUuid =
        office.accounts.createUser(email, password, QStringLiteral("Compte démo"));
    const QString storeUuid = office.accounts.createStore(QStringLiteral("Boutique Kavenori"));
    office.accounts.addMembership(userUuid, storeUuid, QStringLiteral("settings"));
    const qint64 store = *office.accounts.storeId(storeUuid);
    for (const DemoBranch& branch : demoBranches()) {
        const qint64 branchId =
            *office.branches.branchId(office.branches.create(store, branch.draft));
        for (const QString& cashier : branch.cashiers)
            office.branches.createCashier(branchId, cashier);
    }
    // The branches must exist by now, because seedProducts sets stock only at those it finds.
    seedProducts(office, store, demoProductCount);
    transaction.commit();
    return {storeUuid, true};
}

void seedProducts(BackOffice& office, qint64 storeId, int count) {
    Database::Transaction transaction(office.database);
    // The lock comes before the count because the count picks the indexes: two runs starting from
    // the same number would generate the same SKUs and barcodes.
    office.feed.lockStore(storeId);
    const int first = int(
        office.database
            .integer(QStringLiteral("SELECT COUNT(*) FROM products WHERE store_id = ?"), {storeId})
            .value_or(0));
    // The position in this list feeds generatedStock, so the ordering by id decides which
    // quantities a branch gets.
    QList<qint64> branches;
    Database::Rows branchRows = office.database.run(
        QStringLiteral("SELECT id FROM branches WHERE store_id = ? ORDER BY id"), {storeId});
    while (branchRows.next())
        branches.append(branchRows.value(0).toLongLong());

    // A store holding 200 products continues at index 200, whose SKU is KV-000201.
    for (int index = first; index < first + count; ++index) {
        const QString uuid = office.catalogue.create(storeId, generatedProduct(index));
        const qint64 product = office.catalogue.find(uuid)->id;
        QList<qint64> variants;
        Database::Rows variantRows = office.database.run(
            QStringLiteral("SELECT id FROM variants WHERE product_id = ? ORDER BY id"), {product});
        while (variantRows.next())
            variants.append(variantRows.value(0).toLongLong());
        // A product without variants is stocked under noVariant with ordinal 0. Otherwise only its
        // variants get stock, with ordinals from 1.
        for (int b = 0; b < branches.size(); ++b) {
            if (variants.isEmpty())
                office.stock.set(storeId, branches[b], product, noVariant,
                                 generatedStock(index, b, 0));
            for (int v = 0; v < variants.size(); ++v)
                office.stock.set(storeId, branches[b], product, variants[v],
                                 generatedStock(index, b, v + 1));
        }
    }
    transaction.commit();
}

} // namespace kavenori::backoffice
