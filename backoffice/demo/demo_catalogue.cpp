/*
 * Turns a product index into a full set of product fields by arithmetic alone, with no random
 * source and no stored state. generatedProduct first decides whether the index falls on a plain
 * good or a garment, takes an entry from the matching table, and has roundOf rename and reprice it
 * once that table has been used up. fieldsOf then adds the SKU and barcode, and a garment also
 * gets a nested list of variants. generatedStock does not read the tables: it mixes its three
 * ordinals into a quantity.
 */
#include "backoffice/demo/demo_catalogue.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>

namespace kavenori::backoffice {

namespace {

// One catalogue entry. Plain pointers to UTF-16 literals let the tables be constexpr; roundOf
// turns them into QString when a product is built.
struct Item {
    const char16_t* fr;
    const char16_t* ar;
    const char16_t* en;
    qint64 price;
};

// Entries are picked by position modulo the table's size, so adding, removing or reordering one
// changes the product that many indexes give.
constexpr std::array goods{
    Item{u"Café moulu 250 g", u"قهوة مطحونة 250 غ", u"Ground coffee 250 g", 450},
    Item{u"Thé vert 100 g", u"شاي أخضر 100 غ", u"Green tea 100 g", 220},
    Item{u"Sucre blanc 1 kg", u"سكر أبيض 1 كغ", u"White sugar 1 kg", 120},
    Item{u"Farine de blé 1 kg", u"دقيق القمح 1 كغ", u"Wheat flour 1 kg", 90},
    Item{u"Semoule fine 1 kg", u"سميد رقيق 1 كغ", u"Fine semolina 1 kg", 110},
    Item{u"Couscous moyen 1 kg", u"كسكس متوسط 1 كغ", u"Medium couscous 1 kg", 180},
    Item{u"Spaghetti 500 g", u"سباغيتي 500 غ", u"Spaghetti 500 g", 95},
    Item{u"Riz long grain 1 kg", u"أرز طويل الحبة 1 كغ", u"Long-grain rice 1 kg", 250},
    Item{u"Lentilles 1 kg", u"عدس 1 كغ", u"Lentils 1 kg", 320},
    Item{u"Pois chiches 1 kg", u"حمص 1 كغ", u"Chickpeas 1 kg", 380},
    Item{u"Haricots blancs 1 kg", u"فاصوليا بيضاء 1 كغ", u"White beans 1 kg", 360},
    Item{u"Huile de tournesol 1 L", u"زيت عباد الشمس 1 ل", u"Sunflower oil 1 L", 250},
    Item{u"Huile d'olive 1 L", u"زيت الزيتون 1 ل", u"Olive oil 1 L", 1200},
    Item{u"Lait UHT 1 L", u"حليب معقم 1 ل", u"UHT milk 1 L", 130},
    Item{u"Lait en poudre 500 g", u"حليب مجفف 500 غ", u"Powdered milk 500 g", 650},
    Item{u"Beurre doux 250 g", u"زبدة غير مملحة 250 غ", u"Unsalted butter 250 g", 520},
    Item{u"Fromage fondu 8 portions", u"جبن مطبوخ 8 قطع", u"Processed cheese 8 portions", 280},
    Item{u"Yaourt nature x4", u"ياغورت طبيعي ×4", u"Plain yoghurt x4", 160},
    Item{u"Confiture d'abricot 450 g", u"مربى المشمش 450 غ", u"Apricot jam 450 g", 310},
    Item{u"Miel de montagne 500 g", u"عسل الجبل 500 غ", u"Mountain honey 500 g", 2800},
    Item{u"Tomate concentrée 400 g", u"طماطم مركزة 400 غ", u"Tomato paste 400 g", 170},
    Item{u"Harissa 135 g", u"هريسة 135 غ", u"Harissa 135 g", 120},
    Item{u"Sardines à l'huile 125 g", u"سردين بالزيت 125 غ", u"Sardines in oil 125 g", 150},
    Item{u"Thon à l'huile 160 g", u"تونة بالزيت 160 غ", u"Tuna in oil 160 g", 390},
    Item{u"Olives vertes 500 g", u"زيتون أخضر 500 غ", u"Green olives 500 g", 350},
    Item{u"Dattes Deglet Nour 1 kg", u"تمر دقلة نور 1 كغ", u"Deglet Nour dates 1 kg", 900},
    Item{u"Biscuits au chocolat 200 g", u"بسكويت بالشوكولاتة 200 غ", u"Chocolate biscuits 200 g",
         140},
    Item{u"Chocolat noir 100 g", u"شوكولاتة سوداء 100 غ", u"Dark chocolate 100 g", 250},
    Item{u"Eau minérale 1,5 L", u"مياه معدنية 1.5 ل", u"Mineral water 1.5 L", 45},
    Item{u"Jus d'orange 1 L", u"عصير البرتقال 1 ل", u"Orange juice 1 L", 220},
    Item{u"Boisson gazeuse 2 L", u"مشروب غازي 2 ل", u"Soft drink 2 L", 150},
    Item{u"Levure chimique x5", u"خميرة كيميائية ×5", u"Baking powder x5", 60},
    Item{u"Sel fin 1 kg", u"ملح رقيق 1 كغ", u"Fine salt 1 kg", 30},
    Item{u"Poivre noir moulu 50 g", u"فلفل أسود مطحون 50 غ", u"Ground black pepper 50 g", 130},
    Item{u"Cumin moulu 50 g", u"كمون مطحون 50 غ", u"Ground cumin 50 g", 110},
    Item{u"Vermicelles 500 g", u"شعيرية 500 غ", u"Vermicelli 500 g", 100},
    Item{u"Pain de mie 500 g", u"خبز التوست 500 غ", u"Sliced bread 500 g", 180},
    Item{u"Œufs x30", u"بيض ×30", u"Eggs x30", 690},
    Item{u"Café soluble 200 g", u"قهوة سريعة الذوبان 200 غ", u"Instant coffee 200 g", 950},
    Item{u"Margarine 500 g", u"سمن نباتي 500 غ", u"Margarine 500 g", 300},
    Item{u"Liquide vaisselle 1 L", u"سائل غسيل الأواني 1 ل", u"Washing-up liquid 1 L", 210},
    Item{u"Lessive en poudre 3 kg", u"مسحوق الغسيل 3 كغ", u"Washing powder 3 kg", 1100},
    Item{u"Eau de Javel 1 L", u"ماء جافيل 1 ل", u"Bleach 1 L", 90},
    Item{u"Savon de Marseille 300 g", u"صابون مرسيليا 300 غ", u"Marseille soap 300 g", 150},
    Item{u"Shampooing 400 ml", u"شامبو 400 مل", u"Shampoo 400 ml", 450},
    Item{u"Dentifrice 75 ml", u"معجون أسنان 75 مل", u"Toothpaste 75 ml", 230},
    Item{u"Papier toilette x12", u"ورق المرحاض ×12", u"Toilet paper x12", 620},
    Item{u"Essuie-tout x2", u"مناديل المطبخ ×2", u"Kitchen roll x2", 260},
    Item{u"Sacs poubelle 50 L x20", u"أكياس القمامة 50 ل ×20", u"Bin bags 50 L x20", 240},
    Item{u"Éponges x3", u"إسفنج ×3", u"Sponges x3", 120},
    Item{u"Serpillière", u"ممسحة الأرضية", u"Floor cloth", 180},
    Item{u"Balai", u"مكنسة", u"Broom", 650},
    Item{u"Ampoule LED 12 W", u"مصباح LED بقوة 12 واط", u"LED bulb 12 W", 350},
    Item{u"Piles AA x4", u"بطاريات AA ×4", u"AA batteries x4", 400},
    Item{u"Casserole inox 24 cm", u"قدر من الفولاذ المقاوم للصدأ 24 سم",
         u"Stainless steel pot 24 cm", 3900},
    Item{u"Poêle antiadhésive 28 cm", u"مقلاة غير لاصقة 28 سم", u"Non-stick frying pan 28 cm",
         2700},
    Item{u"Couscoussier 8 L", u"كسكاس 8 ل", u"Couscous steamer 8 L", 5500},
    Item{u"Verres à thé x6", u"كؤوس الشاي ×6", u"Tea glasses x6", 750},
    Item{u"Théière inox", u"إبريق شاي من الفولاذ المقاوم للصدأ", u"Stainless steel teapot", 1900},
    Item{u"Serviette de bain", u"منشفة حمام", u"Bath towel", 1600},
    Item{u"Couverture 2 places", u"بطانية لشخصين", u"Double blanket", 4500},
    Item{u"Fer à repasser", u"مكواة ملابس", u"Clothes iron", 4200},
    Item{u"Bouilloire électrique 1,7 L", u"غلاية كهربائية 1.7 ل", u"Electric kettle 1.7 L", 3200},
    Item{u"Mixeur plongeant", u"خلاط يدوي", u"Hand blender", 5800},
    Item{u"Climatiseur 12000 BTU", u"مكيف هواء 12000 BTU", u"Air conditioner 12000 BTU", 25000},
    Item{u"Ventilateur sur pied", u"مروحة أرضية", u"Standing fan", 6500},
    Item{u"Tapis de prière", u"سجادة صلاة", u"Prayer rug", 1800},
    Item{u"Cartable", u"محفظة مدرسية", u"School bag", 2400},
    Item{u"Cahier 96 pages", u"كراس 96 صفحة", u"Exercise book 96 pages", 60},
    Item{u"Stylos bille bleus x10", u"أقلام حبر جاف زرقاء ×10", u"Blue ballpoint pens x10", 250},
};

// sizeSet is used as an array index without a check, so it must stay below the size of sizeSets.
struct Garment {
    Item item;
    int sizeSet; // index into sizeSets
};

constexpr std::array garments{
    Garment{
        {u"T-shirt coton col rond", u"قميص قطني بياقة مستديرة", u"Crew-neck cotton T-shirt", 1200},
        0},
    Garment{{u"Chemise manches longues", u"قميص بأكمام طويلة", u"Long-sleeved shirt", 2900}, 0},
    Garment{{u"Jean coupe droite", u"سروال جينز مستقيم", u"Straight-leg jeans", 3800}, 0},
    Garment{{u"Pull en laine", u"كنزة صوفية", u"Wool jumper", 4200}, 0},
    Garment{{u"Veste coupe-vent", u"سترة واقية من الرياح", u"Windbreaker", 6500}, 0},
    Garment{{u"Survêtement", u"بدلة رياضية", u"Tracksuit", 5200}, 0},
    Garment{{u"Djellaba homme", u"جلابة رجالية", u"Men's djellaba", 7800}, 0},
    Garment{{u"Robe d'été", u"فستان صيفي", u"Summer dress", 3600}, 0},
    Garment{{u"Baskets en toile", u"حذاء رياضي من القماش", u"Canvas trainers", 3400}, 1},
    Garment{{u"Pyjama enfant", u"بيجامة أطفال", u"Children's pyjamas", 1900}, 2},
    Garment{{u"Chaussettes coton x3", u"جوارب قطنية ×3", u"Cotton socks x3", 450}, 1},
    Garment{{u"Casquette", u"قبعة", u"Cap", 800}, 3},
};

// The order inside a set counts: the last size is the dearest, and variants take their barcodes in
// this order. QStringList allocates, so unlike the tables above these are not constexpr.
const std::array<QStringList, 4> sizeSets{
    QStringList{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"),
                QStringLiteral("XL")},
    QStringList{QStringLiteral("39"), QStringLiteral("41"), QStringLiteral("43")},
    QStringList{QStringLiteral("4 ans"), QStringLiteral("6 ans"), QStringLiteral("8 ans")},
    QStringList{QStringLiteral("Unique")},
};

// The first three letters of a colour go into the variant's SKU, so the two colours of a pair must
// differ there (BLA and NOI, BLE and GRI, BEI and VER).
const std::array<QStringList, 3> colourPairs{
    QStringList{QStringLiteral("Blanc"), QStringLiteral("Noir")},
    QStringList{QStringLiteral("Bleu marine"), QStringLiteral("Gris")},
    QStringList{QStringLiteral("Beige"), QStringLiteral("Vert olive")},
};

// Indexes 7, 15, 23 and so on are garments; those between them are plain goods.
constexpr int garmentEvery = 8;
// Upper bound that roundOf applies to later rounds, equal to the dearest entry in goods.
constexpr qint64 highestPrice = 25000;

// An EAN-13 in the Algerian 613 range: the serial, then the check digit.
QString barcode(qint64 serial) {
    // Zero padding and the modulo hold the serial to nine digits, which with the prefix makes the
    // twelve that the loop below reads.
    const QString digits =
        QStringLiteral("613%1").arg(serial % 1000000000, 9, 10, QLatin1Char('0'));
    // Weights alternate 1, 3 from the left. Serial 100 gives 613000000100, whose sum is 6 + 3 + 3
    // + 3 = 15, so the check digit is 5.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer modulo turns a 10 into 0 when the sum is already a multiple of ten, keeping the
    // check to one digit.
    return digits + QString::number((10 - sum % 10) % 10);
}

// Later rounds through the lists become packs of cheap goods and new models of the rest.
struct Round {
    QString fr, ar, en;
    qint64 price;
};

// Round 0 returns the entry unchanged. Later rounds add a suffix to each title, numbered from 2,
// so a reused entry does not repeat its earlier titles.
Round roundOf(const Item& item, int round, bool packable) {
    Round result{QString::fromUtf16(item.fr), QString::fromUtf16(item.ar),
                 QString::fromUtf16(item.en), item.price};
    if (round == 0)
        return result;
    const QString count = QString::number(round + 1);
    if (packable) {
        result.fr += QStringLiteral(" – lot de ") + count;
        result.ar += QStringLiteral(" – عبوة من ") + count;
        result.en += QStringLiteral(" – pack of ") + count;
        // A pack costs 5% less than its units bought singly. Multiplying before dividing keeps the
        // precision, and the result is cut to a whole number: two packets at 95 give 18050 / 100 =
        // 180.
        result.price = item.price * (round + 1) * 95 / 100;
    } else {
        result.fr += QStringLiteral(" – modèle ") + count;
        result.ar += QStringLiteral(" – موديل ") + count;
        result.en += QStringLiteral(" – model ") + count;
        // The increase cycles through 0, 10, 20, 30 and 40%, so round 5 is back at the base price.
        // An entry at 1200 costs 1320 in round 1.
        result.price = item.price + item.price * (round % 5) / 10;
    }
    // Without the cap, the entry at 25000 would reach 27500 in round 1, and packs would grow
    // dearer with each round.
    result.price = std::min(result.price, highestPrice);
    return result;
}

// Builds the fields that simple and variable products share; generatedProduct then inserts
// productType and, for a garment, the variants.
QJsonObject fieldsOf(const Round& titles, const QString& sku, qint64 serial) {
    return {{QStringLiteral("titleFr"), titles.fr},       {QStringLiteral("titleAr"), titles.ar},
            {QStringLiteral("titleEn"), titles.en},       {QStringLiteral("sku"), sku},
            {QStringLiteral("barcode"), barcode(serial)}, {QStringLiteral("price"), titles.price}};
}

} // namespace

QJsonObject generatedProduct(int index) {
    // SKUs count from 1 while indexes count from 0: index 7 gives KV-000008.
    const QString sku = QStringLiteral("KV-%1").arg(index + 1, 6, 10, QLatin1Char('0'));
    // Room for the variants' barcodes after the product's own.
    const qint64 serial = qint64(index) * 100;
    // Tests for the last index of each group of eight, so a run starts with seven plain goods
    // before its first garment.
    if (index % garmentEvery != garmentEvery - 1) {
        // Subtracting the garments already passed numbers the goods without gaps: index 6 gives 6,
        // and index 8 gives 8 - 1 = 7. Using index itself would skip entries.
        const int ordinal = index - index / garmentEvery;
        const Item& item = goods[size_t(ordinal) % goods.size()];
        // Counts full passes through the table. With 70 goods, index 80 has ordinal 70, hence
        // entry 0 in round 1: the ground coffee at 450 becomes a pack of 2 at 855.
        const int round = ordinal / int(goods.size());
        // Goods up to 1000 are sold in packs in later rounds; dearer ones become new models.
        QJsonObject fields = fieldsOf(roundOf(item, round, item.price <= 1000), sku, serial);
        fields.insert(QStringLiteral("productType"), QStringLiteral("simple"));
        return fields;
    }
    // Garments have their own numbering: index 7 is garment 0, index 15 is garment 1.
    const int ordinal = index / garmentEvery;
    const Garment& garment = garments[size_t(ordinal) % garments.size()];
    // Garments are never packed, whatever their price, so even the socks at 450 become new models.
    const Round titles = roundOf(garment.item, ordinal / int(garments.size()), false);
    QJsonObject fields = fieldsOf(titles, sku, serial);
    fields.insert(QStringLiteral("productType"), QStringLiteral("variable"));
    QJsonArray variants;
    const QStringList& sizes = sizeSets[size_t(garment.sizeSet)];
    // The garment count, 12, is a multiple of the 3 pairs, so a garment keeps the same colours in
    // each later round.
    const QStringList& colours = colourPairs[size_t(ordinal) % colourPairs.size()];
    // Each colour is crossed with each size, at most 2 x 4 = 8 variants. For index 7 the serial is
    // 700 and the variants use 701 to 708, well inside the hundred reserved. The SKU loses its
    // spaces, so "4 ans" becomes 4ANS. A single-size garment gets no dearer variant, and variants
    // at the normal price carry no price field.
    for (const QString& colour : colours) {
        for (const QString& size : sizes) {
            QJsonObject variant{
                {QStringLiteral("sku"),
                 QStringLiteral("%1-%2-%3").arg(sku, size, colour.left(3)).toUpper().remove(u' ')},
                {QStringLiteral("barcode"), barcode(serial + variants.size() + 1)},
                {QStringLiteral("size"), size},
                {QStringLiteral("color"), colour}};
            // The largest size costs a little more.
            if (sizes.size() > 1 && size == sizes.last())
                variant.insert(QStringLiteral("price"), titles.price + titles.price / 10);
            // The append must follow the barcode above, which takes its number from the variants
            // already in the list.
            variants.append(variant);
        }
    }
    fields.insert(QStringLiteral("variants"), variants);
    return fields;
}

qint64 generatedStock(int index, int branchOrdinal, int variantOrdinal) {
    // The multipliers make neighbouring products, branches and variants differ. 37 leaves 1 when
    // divided by 9, so for a fixed branch and variant, nine consecutive indexes include exactly
    // one that is out of stock.
    const int mix = index * 37 + branchOrdinal * 11 + variantOrdinal * 5;
    if (mix % 9 == 4)
        return 0;
    // Quantities in stock run from 3 to 60. Index 1 at branch 0 gives a mix of 37 and a stock of
    // 40; index 4 gives 148, which leaves 4 when divided by 9, so 0.
    return 3 + mix % 58;
}

} // namespace kavenori::backoffice
