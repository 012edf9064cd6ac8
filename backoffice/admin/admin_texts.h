/*
 * Holds the admin's wording as constants, each a triple of UTF-16 literals in the fixed order
 * French, Arabic, English. A page passes one to tr(), or to AdminContext::t(), which returns the
 * wording for the reader's language with its %1 and %2 still in place; the caller then fills them
 * with QString::arg. Each marker must therefore stand in all three wordings, or a value is lost in
 * one language. The constants are inline, so many source files can include them without defining
 * them twice.
 */
#pragma once

// Every text of the web admin, in French, Arabic and English: the one file to read and
// change for a translation. %1, %2 stand for values put in when the text is shown.

#include "backoffice/admin/admin_language.h"

namespace kavenori::backoffice::admin::texts {

// The page's frame.
inline constexpr Text adminName{u"Administration", u"الإدارة", u"Admin"};
// The menu's entries are constants of their own, apart from the page titles further down. Several
// pairs read the same, such as navCatalogue and catalogueTitle or navStaff and staffTitle, so a
// page renamed in one place needs the other changed as well.
inline constexpr Text navCatalogue{u"Catalogue", u"الكتالوج", u"Catalogue"};
// Names both directions at once, although import and export have separate addresses and separate
// titles below.
inline constexpr Text navImport{u"Import / export", u"استيراد / تصدير", u"Import / export"};
inline constexpr Text navStock{u"Stock", u"المخزون", u"Stock"};
inline constexpr Text navStaff{u"Équipe", u"الفريق", u"Staff"};
inline constexpr Text navBranches{u"Agences et caisses", u"الفروع والصناديق",
                                  u"Branches and registers"};
// A comma separates languages, while literals side by side with no comma join into one. A comma
// forgotten between two languages still compiles: the two wordings merge, the next one moves up a
// place and the last pointer is left null.
inline constexpr Text navSales{u"Ventes", u"المبيعات", u"Sales"};
inline constexpr Text navSessions{u"Sessions de caisse", u"جلسات الصندوق", u"Cash sessions"};
inline constexpr Text navRejected{u"Opérations refusées", u"العمليات المرفوضة",
                                  u"Rejected operations"};
inline constexpr Text navAudit{u"Journal des modifications", u"سجل التعديلات", u"Change log"};
// The same name belongs to the handler of /admin/logout. The nested namespace keeps the two apart,
// so write texts::signOut where the wording is meant; signIn below is in the same position.
inline constexpr Text signOut{u"Se déconnecter", u"تسجيل الخروج", u"Sign out"};
inline constexpr Text store{u"Boutique", u"المتجر", u"Store"};
inline constexpr Text switchStore{u"Changer", u"تغيير", u"Switch"};
inline constexpr Text language{u"Langue", u"اللغة", u"Language"};
inline constexpr Text mainNavigation{u"Navigation", u"التنقل", u"Navigation"};

// Signing in and access.
inline constexpr Text signInTitle{u"Connexion à l'administration", u"الدخول إلى الإدارة",
                                  u"Sign in to the admin"};
inline constexpr Text email{u"Adresse e-mail", u"البريد الإلكتروني", u"E-mail"};
inline constexpr Text password{u"Mot de passe", u"كلمة المرور", u"Password"};
inline constexpr Text signIn{u"Se connecter", u"دخول", u"Sign in"};
// Names the e-mail and the password together. Accounts::signIn returns the same empty result for
// an unknown address and for a wrong password, and the wording must not tell them apart either, or
// it would reveal which addresses have an account.
inline constexpr Text wrongCredentials{u"Identifiants invalides.", u"بيانات الدخول غير صحيحة.",
                                       u"Wrong e-mail or password."};
// %1 is a number of seconds; the unit is part of the wording, so pass the bare number. With 30 the
// English reads "wait 30 s before trying again".
inline constexpr Text tooManyAttempts{
    u"Trop d'échecs de connexion : patientez %1 s avant de réessayer.",
    u"محاولات فاشلة كثيرة: انتظر %1 ثانية قبل إعادة المحاولة.",
    u"Too many failed sign-ins: wait %1 s before trying again."};
// Sent with a 403 when administeredStores comes back empty. That covers an account without
// memberships and also one that is only a cashier everywhere, which is why it speaks of the admin
// and not of the stores.
inline constexpr Text noAdminAccess{u"Votre compte n'a accès à l'administration d'aucune boutique.",
                                    u"ليست لحسابك صلاحية إدارة أي متجر.",
                                    u"Your account has no access to any store's admin."};
// The guard shows this for a form sent without a current session. A page in the same state
// redirects to the sign-in page with expired=1 instead.
inline constexpr Text sessionExpired{u"Votre session a expiré : reconnectez-vous.",
                                     u"انتهت جلستك: سجّل الدخول من جديد.",
                                     u"Your session has expired: sign in again."};
// Answers a token that is missing or differs from the session's. Reloading is the right advice,
// because the session itself is still current and only the form's token failed to match.
inline constexpr Text formExpired{u"Ce formulaire a expiré. Rechargez la page et recommencez.",
                                  u"انتهت صلاحية هذا النموذج. أعد تحميل الصفحة وحاول مجددًا.",
                                  u"This form has expired. Reload the page and try again."};
// Used as both title and message, inside the full layout: the member is signed in and has a store,
// so the menu stays at hand for going elsewhere or switching store.
inline constexpr Text forbidden{u"Votre rôle dans cette boutique ne donne pas accès à cette page.",
                                u"دورك في هذا المتجر لا يسمح بالوصول إلى هذه الصفحة.",
                                u"Your role in this store does not give access to this page."};
inline constexpr Text notFound{u"Introuvable.", u"غير موجود.", u"Not found."};
// Comes with a 400, before the token is looked at, since a body that cannot be read has no token
// to compare.
inline constexpr Text unreadableForm{u"Formulaire illisible.", u"نموذج غير مقروء.",
                                     u"The form could not be read."};

// Lists and forms, everywhere.
inline constexpr Text search{u"Rechercher", u"بحث", u"Search"};
inline constexpr Text previousPage{u"Page précédente", u"الصفحة السابقة", u"Previous page"};
inline constexpr Text nextPage{u"Page suivante", u"الصفحة التالية", u"Next page"};
// %1 is the current page and %2 the last one, as in "Page 2 of 7". The numbers in the markers
// decide which value goes where, not their position, so a translation may put them in another
// order.
inline constexpr Text pageOf{u"Page %1 sur %2", u"الصفحة %1 من %2", u"Page %1 of %2"};
inline constexpr Text save{u"Enregistrer", u"حفظ", u"Save"};
inline constexpr Text cancel{u"Annuler", u"إلغاء", u"Cancel"};
inline constexpr Text edit{u"Modifier", u"تعديل", u"Edit"};
inline constexpr Text add{u"Ajouter", u"إضافة", u"Add"};
inline constexpr Text create{u"Créer", u"إنشاء", u"Create"};
inline constexpr Text rename{u"Renommer", u"إعادة التسمية", u"Rename"};
inline constexpr Text apply{u"Appliquer", u"تطبيق", u"Apply"};
inline constexpr Text show{u"Afficher", u"عرض", u"Show"};
inline constexpr Text details{u"Détails", u"التفاصيل", u"Details"};
inline constexpr Text print{u"Imprimer", u"طباعة", u"Print"};
// Points at marks beside the fields, so it makes sense only together with the problem texts
// further down.
inline constexpr Text fixErrors{u"Corrigez les champs signalés.", u"صحّح الحقول المشار إليها.",
                                u"Correct the fields marked."};
inline constexpr Text never{u"Jamais", u"أبدًا", u"Never"};
// The same dash in each language, yet still a Text, so that it goes through the same call as a
// word would.
inline constexpr Text none{u"—", u"—", u"—"};

// Catalogue.
inline constexpr Text catalogueTitle{u"Catalogue", u"الكتالوج", u"Catalogue"};
// Tells the reader what the search looks in; keep it in step with the fields the search really
// covers.
inline constexpr Text searchHint{u"Titre, SKU ou code-barres", u"العنوان أو SKU أو الرمز الشريطي",
                                 u"Title, SKU or barcode"};
inline constexpr Text newProduct{u"Nouveau produit", u"منتج جديد", u"New product"};
inline constexpr Text archivedProducts{u"Produits archivés", u"المنتجات المؤرشفة",
                                       u"Archived products"};
inline constexpr Text productsOnSale{u"Produits en vente", u"المنتجات المعروضة للبيع",
                                     u"Products on sale"};
inline constexpr Text product{u"Produit", u"المنتج", u"Product"};
inline constexpr Text sku{u"SKU", u"SKU", u"SKU"};
inline constexpr Text barcode{u"Code-barres", u"الرمز الشريطي", u"Barcode"};
inline constexpr Text price{u"Prix", u"السعر", u"Price"};
// Puts the unit in the label, which suits a bare number. Amounts written by money() already end in
// DA, so the plain price above is the one that goes with them.
inline constexpr Text priceDa{u"Prix (DA)", u"السعر (DA)", u"Price (DA)"};
inline constexpr Text variants{u"Déclinaisons", u"المتغيرات", u"Variants"};
inline constexpr Text productsFound{u"%1 produits", u"%1 منتج", u"%1 products"};
inline constexpr Text noProducts{u"Aucun produit ne correspond.", u"لا يوجد منتج مطابق.",
                                 u"No product matches."};
inline constexpr Text archived{u"Archivé", u"مؤرشف", u"Archived"};
inline constexpr Text editProduct{u"Modifier le produit", u"تعديل المنتج", u"Edit product"};
// French is the title every product needs: titleIn falls back to it when the Arabic or English one
// is blank, and the import help lists titleFr as required and the other two as optional.
inline constexpr Text titleFr{u"Titre (français)", u"العنوان (بالفرنسية)", u"Title (French)"};
inline constexpr Text titleAr{u"Titre (arabe)", u"العنوان (بالعربية)", u"Title (Arabic)"};
inline constexpr Text titleEn{u"Titre (anglais)", u"العنوان (بالإنجليزية)", u"Title (English)"};
// States two rules in one text: no variants makes a simple product, and a variant without a price
// takes the product's. An empty price is therefore not the same as 0.
inline constexpr Text variantsHelp{
    u"Laissez vide pour un produit simple. Le prix vide d'une déclinaison est celui du produit.",
    u"اتركها فارغة لمنتج بسيط. السعر الفارغ لمتغير هو سعر المنتج.",
    u"Leave empty for a simple product. A variant's empty price is the product's."};
inline constexpr Text size{u"Taille", u"المقاس", u"Size"};
inline constexpr Text color{u"Couleur", u"اللون", u"Colour"};
inline constexpr Text moreRows{u"Plus de lignes", u"أسطر إضافية", u"More rows"};
inline constexpr Text removeVariant{u"Retirer", u"إزالة", u"Remove"};
inline constexpr Text archive{u"Archiver", u"أرشفة", u"Archive"};
inline constexpr Text restore{u"Remettre en vente", u"إعادة إلى البيع", u"Put back on sale"};
// The French and English wordings are each cut in two for length. The pieces join without anything
// in between, so the second one starts with the space that separates the words.
inline constexpr Text archiveHelp{
    u"Un produit archivé n'est plus vendu ; ses ventes restent. Les caisses le retirent à leur"
    u" prochaine synchronisation.",
    u"لا يُباع المنتج المؤرشف بعد الآن وتبقى مبيعاته. تزيله الصناديق عند مزامنتها التالية.",
    u"An archived product is no longer sold; its sales stay. Registers drop it at their next"
    u" sync."};
// Tells the reader that saving does not reach the registers at once: until its next sync a
// register goes on with what it has.
inline constexpr Text productSaved{
    u"Produit enregistré. Les caisses le reçoivent à leur prochaine synchronisation.",
    u"تم حفظ المنتج. تستلمه الصناديق عند مزامنتها التالية.",
    u"Product saved. Registers receive it at their next sync."};
inline constexpr Text productArchived{u"Produit archivé.", u"تمت أرشفة المنتج.",
                                      u"Product archived."};
inline constexpr Text productRestored{u"Produit remis en vente.", u"أعيد المنتج إلى البيع.",
                                      u"Product back on sale."};

// Problems with a product's fields or a catalogue file's cells.
inline constexpr Text problemRequired{u"obligatoire", u"إلزامي", u"required"};
// The limit is a value, so one wording serves fields of different lengths: 120 gives "120
// characters at most".
inline constexpr Text problemTooLong{u"%1 caractères au plus", u"%1 حرفًا على الأكثر",
                                     u"%1 characters at most"};
inline constexpr Text problemControl{u"caractères de contrôle refusés", u"أحرف التحكم غير مقبولة",
                                     u"control characters are not allowed"};
// Prices are whole dinars, so decimals are refused and not rounded. The example has no thousands
// separator, although money() would show the same amount as 1,200 DA in English.
inline constexpr Text problemNotWhole{
    u"nombre entier attendu (sans virgule), par exemple 1200",
    u"يُنتظر عدد صحيح (بدون فاصلة)، مثلًا 1200",
    u"a whole number is expected (no decimals), for example 1200"};
inline constexpr Text problemNegative{u"ne peut pas être négatif", u"لا يمكن أن يكون سالبًا",
                                      u"cannot be negative"};
// Kept apart from the whole-number problem: here the digits are well formed and only the size of
// the number is wrong.
inline constexpr Text problemOutOfRange{u"nombre trop grand", u"العدد كبير جدًا",
                                        u"number too large"};
// %1 names whatever already holds the SKU, so the reader can go and find it. This is a clash with
// stored data; the repeated-SKU texts below are about clashes within what is being sent.
inline constexpr Text problemSkuTaken{u"SKU déjà utilisé par %1", u"رمز SKU مستخدم لدى %1",
                                      u"SKU already used by %1"};
inline constexpr Text problemBarcodeTaken{u"code-barres déjà utilisé par %1",
                                          u"الرمز الشريطي مستخدم لدى %1",
                                          u"barcode already used by %1"};
// The repeated texts come in pairs. This one suits a file, where %1 is the earlier line that gave
// the SKU; the one ending in Here suits a single product, where there are no line numbers to point
// at. The barcode pair works the same way.
inline constexpr Text problemSkuRepeatedLine{
    u"SKU déjà donné à la ligne %1", u"رمز SKU مذكور في السطر %1", u"SKU already given on line %1"};
inline constexpr Text problemSkuRepeatedHere{u"SKU répété dans ce produit",
                                             u"رمز SKU مكرر في هذا المنتج",
                                             u"SKU repeated within this product"};
inline constexpr Text problemBarcodeRepeatedLine{u"code-barres déjà donné à la ligne %1",
                                                 u"الرمز الشريطي مذكور في السطر %1",
                                                 u"barcode already given on line %1"};
inline constexpr Text problemBarcodeRepeatedHere{u"code-barres répété dans ce produit",
                                                 u"الرمز الشريطي مكرر في هذا المنتج",
                                                 u"barcode repeated within this product"};
// Each language has its own quotation marks around the value. They and the Arabic are outside
// ASCII, so the file has to stay in UTF-8 and be compiled as such.
inline constexpr Text problemParentUnknown{u"aucun produit n'a le SKU « %1 »",
                                           u"لا يوجد منتج برمز SKU «%1»",
                                           u"no product has the SKU “%1”"};
// Variants go one level deep: a parent must be a product, and a variant of a variant is refused.
inline constexpr Text problemParentIsVariant{u"« %1 » est une déclinaison, pas un produit",
                                             u"«%1» متغير وليس منتجًا",
                                             u"“%1” is a variant, not a product"};
// parentSku is the column's name in the file and stays the same in all three languages, since a
// translated name would not match any header.
inline constexpr Text problemNotForProduct{
    u"taille et couleur vont sur la ligne d'une déclinaison (parentSku)",
    u"المقاس واللون لسطر متغير (parentSku)",
    u"size and colour belong on a variant's line (parentSku)"};
// The variant exists already, but under a product other than the one given; %1 says which. The
// import does not move it across.
inline constexpr Text problemVariantElsewhere{u"déclinaison d'un autre produit : %1",
                                              u"متغير لمنتج آخر: %1",
                                              u"a variant of another product: %1"};
// Removal is refused because recorded sales and adjustments concern this variant. Archiving the
// whole product is the other way out, since that keeps its sales.
inline constexpr Text problemVariantHistory{
    u"cette déclinaison a des ventes ou des ajustements : elle ne peut pas être retirée",
    u"لهذا المتغير مبيعات أو تعديلات: لا يمكن إزالته",
    u"this variant has sales or adjustments: it cannot be removed"};
// %1 is a column name exactly as the header line must spell it, so do not pass a translated label
// such as titleFr's wording.
inline constexpr Text problemMissingColumn{u"colonne « %1 » absente de la ligne d'en-tête",
                                           u"العمود «%1» غير موجود في سطر العناوين",
                                           u"column “%1” is missing from the header line"};
inline constexpr Text problemNotUtf8{
    u"le fichier n'est pas en UTF-8 (enregistrez-le en « CSV UTF-8 »)",
    u"الملف ليس بترميز UTF-8 (احفظه بصيغة «CSV UTF-8»)",
    u"the file is not UTF-8 (save it as “CSV UTF-8”)"};
inline constexpr Text problemUnclosedQuote{u"guillemet non refermé", u"علامة اقتباس غير مغلقة",
                                           u"unclosed quote"};
inline constexpr Text problemEmptyFile{u"le fichier est vide", u"الملف فارغ", u"the file is empty"};
// %1 is the highest number of lines allowed, not the number found in the file.
inline constexpr Text problemTooManyRows{u"plus de %1 lignes : importez en plusieurs fichiers",
                                         u"أكثر من %1 سطر: استورد على عدة ملفات",
                                         u"more than %1 lines: import several files"};

// Import and export.
inline constexpr Text importTitle{u"Importer un catalogue", u"استيراد كتالوج",
                                  u"Import a catalogue"};
// This help is the reader's whole description of the file format, so a change to the columns, the
// separators or what is required must be made here in all three languages. The column names stay
// untranslated. It also makes two promises that the import has to keep: nothing is written before
// the confirmation, and one bad line stops the whole file.
inline constexpr Text importHelp{
    u"Un fichier CSV en UTF-8, à virgules ou à points-virgules, avec une ligne d'en-tête. sku,"
    u" titleFr et price sont obligatoires ; barcode, titleAr, titleEn, stockQuantity, parentSku,"
    u" size et color sont facultatifs. Une ligne avec parentSku est une déclinaison de ce"
    u" produit. Un produit déjà présent (même sku) est mis à jour. Rien n'est écrit avant"
    u" votre confirmation, et rien du tout si une ligne a un problème.",
    u"ملف CSV بترميز UTF-8، بفواصل أو فواصل منقوطة، مع سطر عناوين. الأعمدة sku وtitleFr"
    u" وprice إلزامية؛ وbarcode وtitleAr وtitleEn وstockQuantity وparentSku وsize وcolor"
    u" اختيارية. السطر الذي فيه parentSku متغير لذلك المنتج. المنتج الموجود (بنفس sku) يُحدَّث."
    u" لا يُكتب شيء قبل تأكيدك، ولا شيء إطلاقًا إذا كان في سطر مشكلة.",
    u"A UTF-8 CSV file, with commas or semicolons, and a header line. sku, titleFr and price"
    u" are required; barcode, titleAr, titleEn, stockQuantity, parentSku, size and color are"
    u" optional. A line with a parentSku is a variant of that product. A product already"
    u" there (same sku) is updated. Nothing is written before you confirm, and nothing at all"
    u" if a line has a problem."};
inline constexpr Text stockOfBranch{u"Stock de l'agence", u"مخزون الفرع", u"Stock for branch"};
inline constexpr Text file{u"Fichier", u"الملف", u"File"};
inline constexpr Text checkFile{u"Vérifier le fichier", u"فحص الملف", u"Check the file"};
inline constexpr Text previewTitle{u"Aperçu de l'import", u"معاينة الاستيراد", u"Import preview"};
// %1 is the count of all problems. The wording says that nothing was imported, so it must not be
// used once any line has been written.
inline constexpr Text previewProblems{
    u"%1 problèmes : rien n'a été importé. Corrigez le fichier et envoyez-le de nouveau.",
    u"%1 مشكلة: لم يُستورد شيء. صحّح الملف وأرسله من جديد.",
    u"%1 problems: nothing was imported. Correct the file and send it again."};
// Ends in a colon, as importDone does, so a summary has to follow it. The labels from linesRead to
// stockSet name the figures of such a summary, and they read equally well before and after the
// import.
inline constexpr Text previewReady{u"Le fichier est prêt. Confirmez pour l'importer :",
                                   u"الملف جاهز. أكّد لاستيراده:",
                                   u"The file is ready. Confirm to import it:"};
inline constexpr Text importDone{u"Import terminé :", u"اكتمل الاستيراد:", u"Import done:"};
inline constexpr Text linesRead{u"Lignes", u"الأسطر", u"Lines"};
inline constexpr Text newProducts{u"Nouveaux produits", u"منتجات جديدة", u"New products"};
inline constexpr Text changedProducts{u"Produits modifiés", u"منتجات معدّلة", u"Products changed"};
// Counted apart from the changed ones. By the export help, a file exported and sent straight back
// should find its products here and none among the new or changed.
inline constexpr Text unchangedProducts{u"Produits inchangés", u"منتجات دون تغيير",
                                        u"Products unchanged"};
inline constexpr Text newVariants{u"Nouvelles déclinaisons", u"متغيرات جديدة", u"New variants"};
inline constexpr Text changedVariants{u"Déclinaisons modifiées", u"متغيرات معدّلة",
                                      u"Variants changed"};
inline constexpr Text stockSet{u"Stocks fixés", u"كميات مخزون محدّدة", u"Stock quantities set"};
// An unknown column is only reported, while a missing required one is a problem. %1 takes the
// names together in one value.
inline constexpr Text ignoredColumns{u"Colonnes ignorées : %1", u"أعمدة متجاهلة: %1",
                                     u"Columns ignored: %1"};
inline constexpr Text line{u"Ligne", u"السطر", u"Line"};
inline constexpr Text column{u"Colonne", u"العمود", u"Column"};
inline constexpr Text problem{u"Problème", u"المشكلة", u"Problem"};
// %1 is what remains beyond the problems listed, not the total: with 50 listed out of 60, it is
// 10.
inline constexpr Text moreProblems{u"… et %1 autres problèmes.", u"… و%1 مشكلة أخرى.",
                                   u"… and %1 more problems."};
inline constexpr Text confirmImport{u"Importer", u"استيراد", u"Import"};
// Checking a file and confirming it are two separate requests, so the preview can be gone by the
// time the confirmation arrives. The file then has to be sent again, since nothing of it was
// imported.
inline constexpr Text importExpired{u"Cet aperçu a expiré : envoyez le fichier de nouveau.",
                                    u"انتهت صلاحية هذه المعاينة: أرسل الملف من جديد.",
                                    u"This preview has expired: send the file again."};
inline constexpr Text chooseFile{u"Choisissez un fichier.", u"اختر ملفًا.", u"Choose a file."};
inline constexpr Text exportTitle{u"Exporter le catalogue", u"تصدير الكتالوج",
                                  u"Export the catalogue"};
// Promises a round trip: what the export writes, the import must read back to the same values. The
// import accepts commas as well, but the export uses semicolons only.
inline constexpr Text exportHelp{
    u"Le même format, en UTF-8 à points-virgules : le fichier se réimporte sans rien changer.",
    u"بالصيغة نفسها، بترميز UTF-8 وفواصل منقوطة: يُعاد استيراد الملف دون تغيير أي شيء.",
    u"The same format, UTF-8 with semicolons: the file imports back without changing anything."};
inline constexpr Text download{u"Télécharger le CSV", u"تنزيل ملف CSV", u"Download the CSV"};

// Stock.
inline constexpr Text stockTitle{u"Stock par agence", u"المخزون حسب الفرع", u"Stock by branch"};
inline constexpr Text branch{u"Agence", u"الفرع", u"Branch"};
inline constexpr Text stock{u"Stock", u"المخزون", u"Stock"};
inline constexpr Text quantity{u"Quantité", u"الكمية", u"Quantity"};
// Setting and adjusting are two different operations on a quantity. With 12 in stock, setting to 5
// leaves 5, while adjusting by -5 leaves 7.
inline constexpr Text setTo{u"Fixer à", u"تحديد بـ", u"Set to"};
inline constexpr Text adjustBy{u"Ajuster de", u"تعديل بمقدار", u"Adjust by"};
inline constexpr Text reason{u"Motif", u"السبب", u"Reason"};
inline constexpr Text stockChanged{u"Stock mis à jour.", u"تم تحديث المخزون.", u"Stock updated."};
inline constexpr Text reasonRequired{u"Indiquez un motif.", u"اذكر السبب.", u"Give a reason."};
// Concerns adjustments only. Setting a quantity to 0 is a real change and is allowed, as the next
// text's bound shows.
inline constexpr Text adjustmentZero{u"Un ajustement de 0 ne change rien.",
                                     u"تعديل بمقدار 0 لا يغيّر شيئًا.",
                                     u"An adjustment of 0 changes nothing."};
// The lower bound is worded for setting a quantity, and 0 itself is within it. An adjustment may
// be negative, since it is a difference and not a quantity.
inline constexpr Text stockBelowZero{u"Le stock ne peut pas être fixé en dessous de 0.",
                                     u"لا يمكن تحديد المخزون بأقل من 0.",
                                     u"Stock cannot be set below 0."};
inline constexpr Text stockOutOfRange{u"Le stock sortirait des limites.",
                                      u"سيخرج المخزون عن الحدود.",
                                      u"The stock would leave its bounds."};
inline constexpr Text recentAdjustments{u"Ajustements récents", u"التعديلات الأخيرة",
                                        u"Recent adjustments"};
inline constexpr Text when{u"Date", u"التاريخ", u"When"};
inline constexpr Text source{u"Origine", u"المصدر", u"Source"};
inline constexpr Text change{u"Variation", u"التغيير", u"Change"};
// The two origins of an adjustment: %1 is the register's name here and the person's in fromAdmin.
// Both name their kind in the text, so a register and a person with the same name stay distinct.
inline constexpr Text fromRegister{u"Caisse « %1 »", u"الصندوق «%1»", u"Register “%1”"};
inline constexpr Text fromAdmin{u"Administration (%1)", u"الإدارة (%1)", u"Admin (%1)"};
// Stands where a variant's size and colour would be, for stock held on the product and not on one
// of its variants.
inline constexpr Text productItself{u"le produit lui-même", u"المنتج نفسه", u"the product itself"};
inline constexpr Text noAdjustments{u"Aucun ajustement.", u"لا توجد تعديلات.", u"No adjustment."};

// Staff.
inline constexpr Text staffTitle{u"Équipe", u"الفريق", u"Staff"};
inline constexpr Text name{u"Nom", u"الاسم", u"Name"};
inline constexpr Text role{u"Rôle", u"الدور", u"Role"};
// The role labels describe what roleReaches grants: no role and "settings" reach every section,
// "catalogue" reaches the catalogue and stock. Change them together with that function, or the
// form will promise other rights than the guard gives.
inline constexpr Text roleNone{u"Tout (sans rôle)", u"الكل (بدون دور)", u"Everything (no role)"};
inline constexpr Text roleSettings{u"Paramètres (tout)", u"الإعدادات (الكل)",
                                   u"Settings (everything)"};
inline constexpr Text roleCatalogue{u"Catalogue et stock", u"الكتالوج والمخزون",
                                    u"Catalogue and stock"};
// Says nothing about the admin because this role reaches none of its sections; such a member's
// store does not even appear in administeredStores.
inline constexpr Text roleCashier{u"Caissier", u"أمين الصندوق", u"Cashier"};
inline constexpr Text addMember{u"Ajouter un membre", u"إضافة عضو", u"Add a member"};
// The minimum of 8 is written into the text, here and again in staffPasswordTooShort, in three
// languages each. A new minimum means changing both texts along with the check itself.
inline constexpr Text firstPassword{u"Premier mot de passe (8 caractères au moins)",
                                    u"كلمة المرور الأولى (8 أحرف على الأقل)",
                                    u"First password (8 characters at least)"};
inline constexpr Text newPassword{u"Nouveau mot de passe", u"كلمة مرور جديدة", u"New password"};
inline constexpr Text resetPassword{u"Changer le mot de passe", u"تغيير كلمة المرور",
                                    u"Change the password"};
inline constexpr Text changeRole{u"Changer le rôle", u"تغيير الدور", u"Change the role"};
inline constexpr Text removeMember{u"Retirer de la boutique", u"إزالة من المتجر",
                                   u"Remove from the store"};
// Warns before the act, because the member is signed out of registers too, perhaps in the middle
// of a working day. Changing a role is not in the sentence: it does not end sessions, and the
// guard reads the new role at the next request.
inline constexpr Text staffHelp{
    u"Retirer un membre ou changer son mot de passe ferme ses sessions, sur les caisses comme ici.",
    u"إزالة عضو أو تغيير كلمة مروره يُغلق جلساته، على الصناديق وهنا.",
    u"Removing a member or changing their password ends their sessions, on registers and here."};
inline constexpr Text you{u"(vous)", u"(أنت)", u"(you)"};
inline constexpr Text memberAdded{u"Membre ajouté.", u"تمت إضافة العضو.", u"Member added."};
// An e-mail has one account across stores, and createUser returns an empty uuid when it is taken.
// The member is then joined to the store as they are, and the password typed in the form is not
// used, which the reader has to be told.
inline constexpr Text memberJoined{
    u"Ce compte existait déjà : il rejoint la boutique et garde son mot de passe.",
    u"هذا الحساب موجود من قبل: ينضم إلى المتجر ويحتفظ بكلمة مروره.",
    u"This account already existed: it joins the store and keeps its password."};
inline constexpr Text passwordChanged{u"Mot de passe changé ; ses sessions sont fermées.",
                                      u"تم تغيير كلمة المرور وأُغلقت جلساته.",
                                      u"Password changed; their sessions are ended."};
inline constexpr Text roleChanged{u"Rôle changé.", u"تم تغيير الدور.", u"Role changed."};
inline constexpr Text memberRemoved{u"Membre retiré ; ses sessions sont fermées.",
                                    u"تمت إزالة العضو وأُغلقت جلساته.",
                                    u"Member removed; their sessions are ended."};
inline constexpr Text staffEmailInvalid{u"Adresse e-mail invalide.", u"بريد إلكتروني غير صالح.",
                                        u"Invalid e-mail address."};
inline constexpr Text staffNameRequired{u"Indiquez le nom.", u"اذكر الاسم.", u"Give the name."};
// The limit of 120 is fixed in the wording, unlike problemTooLong, which takes it as a value; keep
// it equal to the limit the check applies.
inline constexpr Text staffNameTooLong{u"Nom trop long (120 caractères au plus).",
                                       u"الاسم طويل جدًا (120 حرفًا على الأكثر).",
                                       u"Name too long (120 characters at most)."};
inline constexpr Text staffPasswordTooShort{u"Le mot de passe doit compter 8 caractères au moins.",
                                            u"يجب أن تتكوّن كلمة المرور من 8 أحرف على الأقل.",
                                            u"The password needs 8 characters at least."};
// An unknown role has to be refused when it is given: roleReaches grants nothing for one, so the
// member would be shut out of the admin.
inline constexpr Text staffRoleUnknown{u"Rôle inconnu.", u"دور غير معروف.", u"Unknown role."};
inline constexpr Text staffAlreadyMember{u"Ce compte est déjà membre de la boutique.",
                                         u"هذا الحساب عضو في المتجر من قبل.",
                                         u"This account is already a member of the store."};
inline constexpr Text staffNotMember{u"Ce compte n'est pas membre de la boutique.",
                                     u"هذا الحساب ليس عضوًا في المتجر.",
                                     u"This account is not a member of the store."};
// The guard reads the role again on each request, so a member who lowered or removed their own
// could lose these pages at once, and a store with a single manager would have nobody left to undo
// it.
inline constexpr Text staffOwnAccount{
    u"Vous ne pouvez ni changer votre propre rôle ni vous retirer : demandez-le à un autre"
    u" responsable.",
    u"لا يمكنك تغيير دورك ولا إزالة نفسك: اطلب ذلك من مسؤول آخر.",
    u"You can neither change your own role nor remove yourself: ask another manager."};

// Branches and registers.
inline constexpr Text branchesTitle{u"Agences et caisses", u"الفروع والصناديق",
                                    u"Branches and registers"};
// A branch and its register are made together. That is why there are texts for creating a branch
// and for renaming either one, but none for adding a register.
inline constexpr Text branchesHelp{
    u"Chaque agence a sa caisse, créée avec elle : une caisse s'active sur son agence à sa"
    u" première connexion.",
    u"لكل فرع صندوقه الذي يُنشأ معه: يُفعَّل الصندوق على فرعه عند أول اتصال.",
    u"Each branch has its register, made with it: a register activates on its branch at its"
    u" first sign-in."};
inline constexpr Text code{u"Code", u"الرمز", u"Code"};
inline constexpr Text address{u"Adresse", u"العنوان", u"Address"};
inline constexpr Text registerName{u"Caisse", u"الصندوق", u"Register"};
inline constexpr Text lastUpload{u"Dernier envoi", u"آخر إرسال", u"Last upload"};
inline constexpr Text rejectedCount{u"Refusées", u"المرفوضة", u"Rejected"};
inline constexpr Text newBranch{u"Nouvelle agence", u"فرع جديد", u"New branch"};
inline constexpr Text webFulfillment{u"Expédie les commandes web", u"يشحن طلبات الويب",
                                     u"Ships web orders"};
inline constexpr Text branchCreated{u"Agence créée avec sa caisse.", u"أُنشئ الفرع مع صندوقه.",
                                    u"Branch created with its register."};
inline constexpr Text branchRenamed{u"Agence renommée.", u"أُعيدت تسمية الفرع.", u"Branch renamed."};
inline constexpr Text registerRenamed{u"Caisse renommée.", u"أُعيدت تسمية الصندوق.",
                                      u"Register renamed."};
// A code has to be unique within its store only, so the wording says "in this store"; %1 is the
// code as typed.
inline constexpr Text codeTaken{u"Le code « %1 » est déjà utilisé dans cette boutique.",
                                u"الرمز «%1» مستخدم في هذا المتجر.",
                                u"The code “%1” is already used in this store."};
// Joins a field's label and one of the problem texts, as in "Price: required". Only the French has
// a space before the colon, which is why even this punctuation is translated. Fill both markers in
// one call, arg(label, problem): with two calls in a row, a marker contained in the first value
// would be replaced by the second.
inline constexpr Text fieldProblem{u"%1 : %2", u"%1: %2", u"%1: %2"};

// Sales.
inline constexpr Text salesTitle{u"Ventes", u"المبيعات", u"Sales"};
inline constexpr Text day{u"Jour", u"اليوم", u"Day"};
// This and allRegisters are the choices that leave a list unfiltered, so they go with an empty
// value and not with a branch or register of that name.
inline constexpr Text allBranches{u"Toutes les agences", u"كل الفروع", u"All branches"};
inline constexpr Text allRegisters{u"Toutes les caisses", u"كل الصناديق", u"All registers"};
inline constexpr Text saleNumber{u"N°", u"الرقم", u"No."};
inline constexpr Text time{u"Heure", u"الوقت", u"Time"};
inline constexpr Text total{u"Total", u"المجموع", u"Total"};
inline constexpr Text cash{u"Espèces", u"نقدًا", u"Cash"};
inline constexpr Text card{u"Carte bancaire", u"بطاقة بنكية", u"Bank card"};
inline constexpr Text lines{u"Lignes", u"الأسطر", u"Lines"};
inline constexpr Text dayTotals{u"Totaux du jour", u"مجاميع اليوم", u"Day totals"};
inline constexpr Text salesCount{u"%1 ventes", u"%1 عملية بيع", u"%1 sales"};
inline constexpr Text taken{u"Encaissé", u"المحصَّل", u"Taken"};
// %1 is the number of returns, not the money; the refunded amount is shown beside this label and
// needs money() of its own.
inline constexpr Text refunded{u"Remboursé (%1 retours)", u"المُسترَد (%1 مرتجع)",
                               u"Refunded (%1 returns)"};
inline constexpr Text net{u"Net", u"الصافي", u"Net"};
inline constexpr Text noSales{u"Aucune vente ce jour-là.", u"لا مبيعات في هذا اليوم.",
                              u"No sales that day."};
inline constexpr Text stockConflict{u"Conflit de stock", u"تعارض في المخزون", u"Stock conflict"};
inline constexpr Text saleTitle{u"Vente %1", u"البيع %1", u"Sale %1"};
inline constexpr Text unitPrice{u"Prix unitaire", u"سعر الوحدة", u"Unit price"};
inline constexpr Text returned{u"Retourné", u"المُرجَع", u"Returned"};
inline constexpr Text payments{u"Paiements", u"المدفوعات", u"Payments"};
inline constexpr Text returns{u"Retours", u"المرتجعات", u"Returns"};
inline constexpr Text noReturns{u"Aucun retour.", u"لا مرتجعات.", u"No returns."};
inline constexpr Text amount{u"Montant", u"المبلغ", u"Amount"};
// The Arabic says "way of refund", while French and English say only "refund". The value is a
// means of payment such as cash or card, and the sum itself goes under amount.
inline constexpr Text refundMethod{u"Remboursement", u"طريقة الاسترداد", u"Refund"};
inline constexpr Text daySales{u"Ventes du jour", u"مبيعات اليوم", u"The day's sales"};

// Cash sessions and the closing report.
inline constexpr Text sessionsTitle{u"Sessions de caisse", u"جلسات الصندوق", u"Cash sessions"};
inline constexpr Text opened{u"Ouverture", u"الفتح", u"Opened"};
inline constexpr Text closed{u"Clôture", u"الإغلاق", u"Closed"};
inline constexpr Text openingFloat{u"Fond de caisse", u"رصيد البداية", u"Opening float"};
// The drawer's figures are about cash alone. Card payments never enter the drawer, so a day's
// total sales must not be put under this label.
inline constexpr Text cashSales{u"Ventes en espèces", u"المبيعات النقدية", u"Cash sales"};
inline constexpr Text cashRefunds{u"Remboursements en espèces", u"المبالغ المستردة نقدًا",
                                  u"Cash refunds"};
inline constexpr Text expectedCash{u"Espèces attendues", u"النقد المتوقع", u"Expected cash"};
inline constexpr Text countedCash{u"Espèces comptées", u"النقد المعدود", u"Counted cash"};
inline constexpr Text difference{u"Écart", u"الفرق", u"Difference"};
// A state, shown for a session that has no closing yet, whereas opened above labels the moment of
// opening. The French and Arabic are feminine to agree with their word for session.
inline constexpr Text stillOpen{u"Ouverte", u"مفتوحة", u"Open"};
inline constexpr Text closingReport{u"Rapport de clôture", u"تقرير الإغلاق", u"Closing report"};
inline constexpr Text noSessions{u"Aucune session ouverte ce jour-là.",
                                 u"لم تُفتح أي جلسة في هذا اليوم.", u"No session opened that day."};
// Holds no words, only the order and punctuation of three values. It is translated because Arabic
// uses its own comma.
inline constexpr Text reportOf{u"%1 — %2, %3", u"%1 — %2، %3", u"%1 — %2, %3"};
inline constexpr Text printedOn{u"Édité le %1", u"حُرِّر في %1", u"Printed on %1"};

// Rejected operations.
inline constexpr Text rejectedTitle{u"Opérations refusées", u"العمليات المرفوضة",
                                    u"Rejected operations"};
// Explains why one refusal can come back many times. The attempts label and the first and last
// refusal dates below belong to the same idea: an operation sent at three syncs is one operation
// with three attempts.
inline constexpr Text rejectedHelp{
    u"Une caisse renvoie une opération refusée à chaque synchronisation, jusqu'à ce qu'elle"
    u" soit acceptée ou mise de côté sur la caisse.",
    u"يعيد الصندوق إرسال العملية المرفوضة في كل مزامنة، إلى أن تُقبل أو تُنحّى جانبًا على"
    u" الصندوق.",
    u"A register sends a rejected operation again at every sync, until it is accepted or set"
    u" aside on the register."};
inline constexpr Text operation{u"Opération", u"العملية", u"Operation"};
inline constexpr Text signedInMember{u"Membre connecté", u"العضو المتصل", u"Signed-in member"};
inline constexpr Text refusal{u"Motif du refus", u"سبب الرفض", u"Reason"};
inline constexpr Text attempts{u"Envois", u"عدد الإرسالات", u"Attempts"};
inline constexpr Text firstRefused{u"Premier refus", u"أول رفض", u"First refused"};
inline constexpr Text lastRefused{u"Dernier refus", u"آخر رفض", u"Last refused"};
inline constexpr Text noRejected{u"Aucune opération refusée.", u"لا توجد عمليات مرفوضة.",
                                 u"No rejected operation."};
// The five operation types a register sends. They name the kind of record, so typeSale has no
// number, unlike saleTitle, which takes one as %1.
inline constexpr Text typeSale{u"Vente", u"بيع", u"Sale"};
inline constexpr Text typeReturn{u"Retour", u"إرجاع", u"Return"};
inline constexpr Text typeStockAdjustment{u"Ajustement de stock", u"تعديل المخزون",
                                          u"Stock adjustment"};
inline constexpr Text typeSessionOpen{u"Ouverture de session", u"فتح جلسة", u"Session opened"};
inline constexpr Text typeSessionClose{u"Clôture de session", u"إغلاق جلسة", u"Session closed"};

// The change log.
inline constexpr Text auditTitle{u"Journal des modifications", u"سجل التعديلات", u"Change log"};
inline constexpr Text who{u"Qui", u"من", u"Who"};
inline constexpr Text action{u"Action", u"الإجراء", u"Action"};
inline constexpr Text subject{u"Objet", u"الموضوع", u"Subject"};
// Before and after belong together as the two sides of one change. Something newly created has no
// earlier side, and something removed has no later one.
inline constexpr Text before{u"Avant", u"قبل", u"Before"};
inline constexpr Text after{u"Après", u"بعد", u"After"};
// Takes the place of a person's name under who, for a change that was not made by a signed-in
// member.
inline constexpr Text commandLine{u"Ligne de commande", u"سطر الأوامر", u"Command line"};

} // namespace kavenori::backoffice::admin::texts
