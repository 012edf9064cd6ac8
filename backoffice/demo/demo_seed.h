#pragma once

#include <QString>

namespace kavenori::backoffice {

struct BackOffice;

struct DemoSeed {
    QString storeUuid;
    bool created = false; // false when the e-mail already had an account
};

// One user ("Compte démo", role "settings") of the store "Boutique Kavenori", with the
// branches "Alger Centre" (ALG) and "Entrepôt web" (WEB, web fulfilment), their
// registers and two cashiers each, and 200 generated products in stock.
DemoSeed seedDemo(BackOffice& office, const QString& email, const QString& password);

// Adds `count` generated products to the store, with stock at each of its branches.
void seedProducts(BackOffice& office, qint64 storeId, int count);

} // namespace kavenori::backoffice
