/*
 * Builds the JSON product and identity records that tests load into a register. A hand-written
 * list of nine products suits checks on exact titles, codes and prices, and a generated list of
 * any length suits volume. Both are plain JSON arrays, which recordsOf() turns into the record
 * form. The random figures come from a fixed seed, so the same call gives the same data in every
 * run.
 */
#include "catalogue_fixtures.h"

#include <QRandomGenerator>

namespace kavenori::testing {

namespace {

// Gives the type "simple" and no variants key, so a product sold by variant must set both
// afterwards, as polo() does. The titles come in the order French, Arabic, English; all are plain
// strings, so a swapped pair still compiles.
QJsonObject product(const QString& uuid, const QString& fr, const QString& ar, const QString& en,
                    const QString& sku, const QString& barcode, int price, int stock) {
    return QJsonObject{{QStringLiteral("uuid"), uuid},
                       {QStringLiteral("titleFr"), fr},
                       {QStringLiteral("titleAr"), ar},
                       {QStringLiteral("titleEn"), en},
                       {QStringLiteral("sku"), sku},
                       {QStringLiteral("barcode"), barcode},
                       {QStringLiteral("price"), price},
                       {QStringLiteral("stockQuantity"), stock},
                       {QStringLiteral("productType"), QStringLiteral("simple")}};
}

} // namespace

// The sample recent sales of the register fixture sell p-5 at 1200 and p-1 at 450, the prices
// given here, so a changed uuid or price must be changed there too. p-3 has stock 0, the one
// sold-out product of the list.
QJsonArray smallCatalogue() {
    return {
        product(QStringLiteral("p-1"), QStringLiteral("Café moulu 250 g"),
                QStringLiteral("قهوة مطحونة 250 غ"), QStringLiteral("Ground coffee 250 g"),
                QStringLiteral("CAF-250"), QStringLiteral("6130000000011"), 450, 24),
        product(QStringLiteral("p-2"), QStringLiteral("Thé vert à la menthe"),
                QStringLiteral("شاي أخضر بالنعناع"), QStringLiteral("Mint green tea"),
                QStringLiteral("THE-MEN"), QStringLiteral("6130000000028"), 320, 8),
        product(QStringLiteral("p-3"), QStringLiteral("Huile d'olive vierge extra 1 L"),
                QStringLiteral("زيت زيتون بكر ممتاز 1 ل"),
                QStringLiteral("Extra virgin olive oil 1 L"), QStringLiteral("HUI-1L"),
                QStringLiteral("6130000000035"), 1850, 0),
        product(QStringLiteral("p-4"), QStringLiteral("Semoule fine 1 kg"),
                QStringLiteral("سميد رقيق 1 كغ"), QStringLiteral("Fine semolina 1 kg"),
                QStringLiteral("SEM-1K"), QStringLiteral("6130000000042"), 210, 60),
        product(QStringLiteral("p-5"), QStringLiteral("Dattes Deglet Nour 500 g"),
                QStringLiteral("تمر دقلة نور 500 غ"), QStringLiteral("Deglet Nour dates 500 g"),
                QStringLiteral("DAT-500"), QStringLiteral("6130000000059"), 1200, 15),
        product(QStringLiteral("p-6"), QStringLiteral("Eau minérale 1,5 L"),
                QStringLiteral("مياه معدنية 1.5 ل"), QStringLiteral("Mineral water 1.5 L"),
                QStringLiteral("EAU-15"), QStringLiteral("6130000000066"), 45, 240),
        product(QStringLiteral("p-7"), QStringLiteral("Savon à l'huile d'argan"),
                QStringLiteral("صابون بزيت الأرغان"), QStringLiteral("Argan oil soap"),
                QStringLiteral("SAV-ARG"), QStringLiteral("6130000000073"), 380, 12),
        product(QStringLiteral("p-8"), QStringLiteral("Couscous complet 1 kg"),
                QStringLiteral("كسكس كامل 1 كغ"), QStringLiteral("Wholewheat couscous 1 kg"),
                QStringLiteral("COU-1K"), QStringLiteral("6130000000080"), 290, 33),
        polo(),
    };
}

QJsonObject polo() {
    // The record keeps a sku, barcode, price and stock of its own beside those of its variants.
    // Its stock of 9 is the sum of their 4 and 5.
    QJsonObject record = product(QStringLiteral("p-9"), QStringLiteral("Polo piqué"),
                                 QStringLiteral("قميص بولو"), QStringLiteral("Piqué polo shirt"),
                                 QStringLiteral("POLO"), QStringLiteral("6130000000097"), 1500, 9);
    // insert() replaces the value of an existing key, so "variable" takes the place of "simple".
    record.insert(QStringLiteral("productType"), QStringLiteral("variable"));
    record.insert(
        QStringLiteral("variants"),
        QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("v-9-m")},
                               {QStringLiteral("title"), QStringLiteral("Bleu M")},
                               {QStringLiteral("sku"), QStringLiteral("PL-BL-M")},
                               {QStringLiteral("barcode"), QStringLiteral("6130000000103")},
                               {QStringLiteral("size"), QStringLiteral("M")},
                               {QStringLiteral("price"), 1600},
                               {QStringLiteral("stockQuantity"), 4}},
                   QJsonObject{{QStringLiteral("uuid"), QStringLiteral("v-9-l")},
                               {QStringLiteral("title"), QStringLiteral("Bleu L")},
                               {QStringLiteral("sku"), QStringLiteral("PL-BL-L")},
                               {QStringLiteral("barcode"), QStringLiteral("6130000000110")},
                               {QStringLiteral("size"), QStringLiteral("L")},
                               {QStringLiteral("stockQuantity"), 5}}});
    return record;
}

// Makes product i from i itself and from a random sequence that each call starts afresh, so the
// first 100 products of a list of 1000 equal a list of 100. With n zero or negative the result is
// empty.
QJsonArray generatedCatalogue(int n) {
    // The three noun tables run in parallel: index 1 is Pantalon, its Arabic title and Trousers.
    // Each needs eight entries, because the index is taken modulo 8.
    static const QString nounsFr[] = {QStringLiteral("Chemise"), QStringLiteral("Pantalon"),
                                      QStringLiteral("Café"),    QStringLiteral("Savon"),
                                      QStringLiteral("Lampe"),   QStringLiteral("Tasse"),
                                      QStringLiteral("Sac"),     QStringLiteral("Montre")};
    static const QString nounsAr[] = {QStringLiteral("قميص"),  QStringLiteral("سروال"),
                                      QStringLiteral("قهوة"),  QStringLiteral("صابون"),
                                      QStringLiteral("مصباح"), QStringLiteral("فنجان"),
                                      QStringLiteral("حقيبة"), QStringLiteral("ساعة")};
    static const QString nounsEn[] = {QStringLiteral("Shirt"),  QStringLiteral("Trousers"),
                                      QStringLiteral("Coffee"), QStringLiteral("Soap"),
                                      QStringLiteral("Lamp"),   QStringLiteral("Cup"),
                                      QStringLiteral("Bag"),    QStringLiteral("Watch")};
    // The order of draws matters as much as the seed: a product draws its price, then its stock,
    // then one stock per variant. An extra draw shifts the figures of everything after it.
    QRandomGenerator random(20261215);
    QJsonArray products;
    for (int i = 0; i < n; ++i) {
        const int noun = i % 8;
        const QString number = QString::number(i).rightJustified(6, QLatin1Char('0'));
        // For i = 42 the noun index is 2, the sku SKU-2-000042 and the barcode 613 plus ten
        // digits, 6130000000042. p-4 of smallCatalogue() has that same barcode, so the two lists
        // don't mix in a lookup by barcode. Prices run from 50 to 20049 and stocks from -5 to 194,
        // so a stock can be below zero.
        QJsonObject record{
            {QStringLiteral("uuid"),
             QStringLiteral("8f1c2a64-5d3e-4b7a-9c21-%1").arg(i, 12, 10, QLatin1Char('0'))},
            {QStringLiteral("titleFr"), nounsFr[noun] + QStringLiteral(" modèle ") + number},
            {QStringLiteral("titleAr"), nounsAr[noun] + QStringLiteral(" طراز ") + number},
            {QStringLiteral("titleEn"), nounsEn[noun] + QStringLiteral(" model ") + number},
            {QStringLiteral("sku"), QStringLiteral("SKU-%1-%2").arg(noun).arg(number)},
            {QStringLiteral("barcode"), QStringLiteral("613%1").arg(i, 10, 10, QLatin1Char('0'))},
            {QStringLiteral("price"), 50 + int(random.bounded(20000))},
            {QStringLiteral("stockQuantity"), int(random.bounded(200)) - 5},
            {QStringLiteral("productType"), QStringLiteral("simple")},
            {QStringLiteral("category"), QStringLiteral("Rayon %1").arg(noun)},
            {QStringLiteral("brand"), QStringLiteral("Maison Tassili")},
            {QStringLiteral("unit"), QStringLiteral("piece")},
            {QStringLiteral("taxRate"), 19},
            {QStringLiteral("descriptionFr"),
             QStringLiteral("Article de qualité, fabriqué en Algérie. Référence %1.").arg(number)},
            {QStringLiteral("imageUrl"),
             QStringLiteral("https://cdn.example.com/products/%1/main.jpg").arg(number)},
            {QStringLiteral("createdAt"), QStringLiteral("2026-06-01T08:30:00.000Z")},
            {QStringLiteral("updatedAt"), QStringLiteral("2026-12-01T08:30:00.000Z")},
        };
        // Product 0 and every tenth after it are sold by variant. Product 10 gets v-10-M and
        // v-10-L, with skus SKU-2-000010-M and SKU-2-000010-L. The variants have no price, title
        // or barcode, and their stocks of 0 to 49 are drawn apart from the product's, so they need
        // not add up to it.
        if (i % 10 == 0) {
            record.insert(QStringLiteral("productType"), QStringLiteral("variable"));
            QJsonArray variants;
            for (const QString& size : {QStringLiteral("M"), QStringLiteral("L")}) {
                variants.append(QJsonObject{
                    {QStringLiteral("uuid"), QStringLiteral("v-%1-%2").arg(i).arg(size)},
                    {QStringLiteral("sku"),
                     QStringLiteral("SKU-%1-%2-%3").arg(noun).arg(number, size)},
                    {QStringLiteral("size"), size},
                    {QStringLiteral("stockQuantity"), int(random.bounded(50))}});
            }
            record.insert(QStringLiteral("variants"), variants);
        }
        products.append(record);
    }
    return products;
}

// The store uuid goes into both the store list and the membership, so that the membership refers
// to a listed store.
QJsonObject identityRecord(const QString& uuid, const QString& storeUuid) {
    return QJsonObject{
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("name"), QStringLiteral("Amina Benali")},
        {QStringLiteral("email"), QStringLiteral("amina@example.com")},
        {QStringLiteral("stores"), QJsonArray{QJsonObject{{QStringLiteral("uuid"), storeUuid}}}},
        {QStringLiteral("storeMemberships"),
         QJsonArray{QJsonObject{{QStringLiteral("storeUuid"), storeUuid},
                                {QStringLiteral("role"), QStringLiteral("settings")}}}},
    };
}

QJsonObject identityWithRole(const QString& role) {
    // Relies on the default store being s-1, which the new membership names literally; the two
    // must change together. Replacing the whole array leaves one membership.
    QJsonObject identity = identityRecord();
    identity.insert(QStringLiteral("storeMemberships"),
                    QJsonArray{QJsonObject{{QStringLiteral("storeUuid"), QStringLiteral("s-1")},
                                           {QStringLiteral("role"), role}}});
    return identity;
}

ProductRecords recordsOf(const QJsonArray& products) {
    return ProductRecords::fromArray(products);
}

} // namespace kavenori::testing
