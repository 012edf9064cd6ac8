/*
 * Defines the register's wording as compile-time constants, each holding its translations side by
 * side so that a lookup by language picks one. The initialisers are positional: swapping two
 * strings still compiles and shows the wrong language. Being inline, the constants can be included
 * from several source files without clashing at link time. Many names are ordinary words that
 * functions and variables also use, so code should keep the texts:: qualifier. Markers such as %1
 * and trailing spaces belong to a text and must survive translation.
 */
#pragma once

// The register's texts in their three languages: French, Arabic, English, in the
// order the screen's parts show them. Translators read and change them here; code
// picks one with PosHomeState::t() or textFor().

#include "texts.h"

namespace kavenori::texts {

// One text a line, whatever its length.
// clang-format off
// cart
inline constexpr ScreenText localStockExceeded{u"Stock local dépassé ; conflit à régulariser après synchronisation.", u"تم تجاوز المخزون المحلي؛ يجب تسوية التعارض بعد المزامنة.", u"Local stock exceeded; reconcile the conflict after sync."};

// catalogue
inline constexpr ScreenText scanHeldUntilDialogCloses{u"Code scanné mis en attente : il sera ajouté à la fermeture de la fenêtre.", u"تم تعليق الرمز الممسوح: سيُضاف عند إغلاق النافذة.", u"Scan held: it will be added when this window closes."};
// Differs from the held scan above in what releases it: here the catalogue finishing its load,
// there a window closing. Keep the two apart, since each tells the cashier what to wait for. Both
// promise that the code will be added later, so neither suits a scan that is dropped.
inline constexpr ScreenText scanHeldUntilCatalogueLoads{u"Code scanné mis en attente : il sera ajouté dès que le catalogue sera chargé.", u"تم تعليق الرمز الممسوح: سيُضاف فور تحميل الكتالوج.", u"Scan held: it will be added as soon as the catalogue has loaded."};
inline constexpr ScreenText catalogueLoading{u"Chargement du catalogue…", u"جارٍ تحميل الكتالوج…", u"Loading the catalogue…"};
// Reports a failed lookup, not a delay: while the catalogue is still loading, the held-scan text
// above is the one that fits.
inline constexpr ScreenText barcodeNotFound{u"Code-barres introuvable.", u"الرمز غير موجود.", u"Barcode not found."};
inline constexpr ScreenText noVariantsAvailable{u"Aucune variante disponible.", u"لا توجد خيارات متاحة.", u"No variants available."};
// A warning, not a refusal: it says the sale will be kept and flagged. The wording must not
// suggest that the sale was blocked. It covers asking for more than a stock that is not empty,
// such as 5 units when 3 are left; the next text names a stock of zero.
inline constexpr ScreenText saleOverLocalStock{u"Stock local dépassé. La vente sera conservée et signalée à synchronisation.", u"تم تجاوز المخزون المحلي. سيُحفظ البيع ويُبلّغ عند المزامنة.", u"Local stock exceeded. The sale will be saved and flagged during sync."};
inline constexpr ScreenText saleWithoutLocalStock{u"Stock local nul. La vente sera conservée et signalée à synchronisation.", u"المخزون المحلي صفر. سيُحفظ البيع ويُبلّغ عند المزامنة.", u"Local stock is zero. The sale will be saved and flagged during sync."};

// checkout
inline constexpr ScreenText payment{u"Paiement", u"الدفع", u"Payment"};
// A label for people only. The method stored with a payment is the fixed code CASH that
// paymentList() writes, so rewording or translating this changes nothing in the queued data.
inline constexpr ScreenText cash{u"Espèces", u"نقداً", u"Cash"};
// The matching stored code is BANK_CARD. The word "external" tells the cashier that the card is
// charged outside the register; dropping it would suggest that the register takes the card payment
// itself.
inline constexpr ScreenText externalBankCard{u"Carte bancaire externe", u"بطاقة بنكية خارجية", u"External bank card"};
inline constexpr ScreenText amountReceived{u"Montant reçu", u"المبلغ المستلم", u"Amount received"};
// Shares its name with the function changeDue() in the enclosing namespace. Code there must write
// texts::changeDue for the label; a using-directive for texts in that namespace would make the
// plain name ambiguous.
inline constexpr ScreenText changeDue{u"Monnaie à rendre", u"الباقي", u"Change due"};
// Goes with what is still owed: a total of 1000 with 600 in cash and 300 by card leaves 100.
// PaymentSplit::remaining() goes below zero when the parts exceed the total, a case these words do
// not describe.
inline constexpr ScreenText remaining{u"Reste à payer", u"المبلغ المتبقي", u"Remaining"};
inline constexpr ScreenText cancel{u"Annuler", u"إلغاء", u"Cancel"};
inline constexpr ScreenText confirmSale{u"Confirmer la vente", u"تأكيد البيع", u"Confirm sale"};
// Claims a save on the register and nothing about the back office, because queueSale() answers
// once the operation is queued, which is not the same as being accepted there.
inline constexpr ScreenText saleSavedOnThisRegister{u"Vente enregistrée sur cette caisse.", u"تم حفظ البيع على الجهاز.", u"Sale saved on this register."};

// menu
inline constexpr ScreenText openCashSession{u"Ouvrir la caisse", u"فتح الصندوق", u"Open cash session"};
// queued_operations.cpp calls a function of this same name, so the texts:: qualifier is what tells
// the label from the action.
inline constexpr ScreenText closeCashSession{u"Clôturer la caisse", u"إغلاق الصندوق", u"Close cash session"};
inline constexpr ScreenText returns{u"Retours", u"المرتجعات", u"Returns"};
inline constexpr ScreenText adjustStock{u"Ajuster le stock", u"تعديل المخزون", u"Adjust stock"};
inline constexpr ScreenText addBranch{u"Ajouter une succursale", u"إضافة فرع", u"Add branch"};
inline constexpr ScreenText syncNow{u"Synchroniser maintenant", u"مزامنة الآن", u"Sync now"};
inline constexpr ScreenText lock{u"Verrouiller", u"قفل", u"Lock"};
inline constexpr ScreenText signOut{u"Déconnexion", u"تسجيل الخروج", u"Sign out"};

// receipt
inline constexpr ScreenText receiptWidth{u"Format du ticket", u"حجم الإيصال", u"Receipt width"};

// returns
inline constexpr ScreenText productReturn{u"Retour produit", u"إرجاع منتج", u"Product return"};
inline constexpr ScreenText sale{u"Vente", u"البيع", u"Sale"};
inline constexpr ScreenText item{u"Article", u"المنتج", u"Item"};
// Asks for a count of units. queueReturn() passes the figure on without comparing it with what was
// sold, so this wording should not promise a limit.
inline constexpr ScreenText quantityToReturn{u"Quantité à retourner", u"الكمية المراد إرجاعها", u"Quantity to return"};
inline constexpr ScreenText refundMethod{u"Mode de remboursement", u"طريقة الاسترداد", u"Refund method"};
inline constexpr ScreenText saveReturn{u"Enregistrer le retour", u"حفظ الإرجاع", u"Save return"};
// A shorter wording than externalBankCard, kept as a separate text so that either can change
// alone. The refund codes in refundMethods are separate from it and must not be translated.
inline constexpr ScreenText externalCard{u"Carte externe", u"بطاقة خارجية", u"External card"};
// Speaks of synced sales because a return needs a confirmed sale's uuid and its line's
// saleItemUuid. A sale still waiting on the register may well exist when this is shown, so "no
// sales" would be misleading.
inline constexpr ScreenText noSyncedSalesToReturn{u"Aucune vente synchronisée à retourner.", u"لا توجد مبيعات متزامنة للإرجاع.", u"No synced sales are available for return."};
// Holds only after queueReturn() gives true. On false, for want of a branch or a register, nothing
// was queued and this sentence would be untrue.
inline constexpr ScreenText returnSavedOnThisRegister{u"Retour enregistré sur la caisse.", u"تم حفظ الإرجاع على الجهاز.", u"Return saved on this register."};

// sessions
inline constexpr ScreenText openCashSessionTitle{u"Ouverture de caisse", u"فتح الصندوق", u"Open cash session"};
// The currency is part of the label and is written differently in each language: DA, دج and DZD.
// Amounts are handled as whole dinars, so a change of unit here would alter the meaning of the
// number typed next to it.
inline constexpr ScreenText openingCashDzd{u"Fond de caisse (DA)", u"رصيد بداية الصندوق (دج)", u"Opening cash (DZD)"};
inline constexpr ScreenText open{u"Ouvrir", u"فتح", u"Open"};
// Reads like closeCashSession in English and Arabic, but French uses a noun for the title and a
// verb for the action. Merging the two would lose that difference.
inline constexpr ScreenText closeCashSessionTitle{u"Clôture de caisse", u"إغلاق الصندوق", u"Close cash session"};
inline constexpr ScreenText cashCountedDzd{u"Espèces comptées (DA)", u"النقد المعدود (دج)", u"Cash counted (DZD)"};
// Closes a cash session, not a window: French says "Clôturer" here and "Fermer" in closeWindow,
// while English and Arabic use one word for both. Choose between them by meaning, since a mix-up
// shows only in French.
inline constexpr ScreenText close{u"Clôturer", u"إغلاق", u"Close"};
inline constexpr ScreenText cashSessionOpened{u"Caisse ouverte.", u"تم فتح الصندوق.", u"Cash session opened."};
inline constexpr ScreenText noOpenSession{u"Aucune session ouverte.", u"لا توجد جلسة مفتوحة.", u"No open session."};
// Says "queued" where the opening text says "opened": the close is recorded here and still has to
// be sent, so it must not read as confirmed by the back office.
inline constexpr ScreenText sessionCloseQueuedForSync{u"Clôture mise en attente de synchronisation.", u"تم حفظ الإغلاق للمزامنة.", u"Session close queued for sync."};

// sign in
inline constexpr ScreenText keyringMissing{u"Le trousseau sécurisé du système est introuvable : la caisse ne peut pas garder votre connexion. Sous Linux, ouvrez une session de bureau avec son trousseau (GNOME Keyring ou KWallet), puis réessayez.", u"تعذّر الوصول إلى خزنة كلمات المرور الآمنة في النظام، لذا لا يمكن لنقطة البيع حفظ تسجيل دخولك. على لينكس، افتح جلسة سطح مكتب بخزنتها (GNOME Keyring أو KWallet) ثم أعد المحاولة.", u"The system's secure keyring cannot be reached, so the register cannot keep your sign-in. On Linux, open a desktop session with its keyring (GNOME Keyring or KWallet), then try again."};
inline constexpr ScreenText registerPin{u"Code de caisse", u"رمز نقطة البيع", u"Register PIN"};
// Arabic uses the same word here as for opening a cash session, while French and English do not.
// The texts are therefore not interchangeable even where one language makes them look so.
inline constexpr ScreenText unlock{u"Déverrouiller", u"فتح", u"Unlock"};
inline constexpr ScreenText setYourOfflinePin{u"Créer votre code hors ligne", u"إنشاء رمز العمل دون اتصال", u"Set your offline PIN"};
// States the accepted length in words, in each language. Nothing ties it to the code that checks a
// PIN, so a change of that range has to be repeated here three times.
inline constexpr ScreenText fourToSixDigits{u"4 à 6 chiffres", u"من 4 إلى 6 أرقام", u"4 to 6 digits"};
inline constexpr ScreenText save{u"Enregistrer", u"حفظ", u"Save"};
inline constexpr ScreenText thisAccountHasNoStore{u"Ce compte ne possède aucune boutique.", u"هذا الحساب لا يملك متجراً.", u"This account has no store."};
inline constexpr ScreenText incorrectPin{u"Code incorrect.", u"الرمز غير صحيح.", u"Incorrect PIN."};

// stock
inline constexpr ScreenText stockAdjustment{u"Ajustement de stock", u"تعديل المخزون", u"Stock adjustment"};
inline constexpr ScreenText product{u"Produit", u"المنتج", u"Product"};
inline constexpr ScreenText add{u"Ajouter", u"إضافة", u"Add"};
// The direction lies in the choice between this and add, while queueStockAdjustment() takes it as
// a sign: removing 3 units is a delta of -3, adding 3 is +3.
inline constexpr ScreenText remove{u"Retirer", u"إزالة", u"Remove"};
inline constexpr ScreenText quantity{u"Quantité", u"الكمية", u"Quantity"};
// Fits a true answer of queueStockAdjustment() only. A quantity of 0, or no branch or register,
// gives false and saves nothing.
inline constexpr ScreenText adjustmentSavedOnThisRegister{u"Ajustement enregistré sur cette caisse.", u"تم حفظ التعديل على الجهاز.", u"Adjustment saved on this register."};

// outbox list
inline constexpr ScreenText operationsAndAlerts{u"Opérations et alertes", u"العمليات والتنبيهات", u"Operations and alerts"};
inline constexpr ScreenText nothingPendingNoAlerts{u"Aucune opération en attente, aucune alerte.", u"لا توجد عمليات معلّقة ولا تنبيهات.", u"No pending operations and no alerts."};
inline constexpr ScreenText returnOperation{u"Retour", u"إرجاع", u"Return"};
inline constexpr ScreenText waitingToBeSent{u"En attente d'envoi", u"في انتظار الإرسال", u"Waiting to be sent"};
inline constexpr ScreenText rejectedByBackOffice{u"Refusée par le back-office", u"رفضها المكتب الخلفي", u"Rejected by the back office"};
inline constexpr ScreenText stockConflict{u"Conflit de stock", u"تعارض في المخزون", u"Stock conflict"};
// Names the state of an operation, whereas setAside below names the action. English has the same
// words for both; French and Arabic do not, so using one for the other goes unnoticed in English.
inline constexpr ScreenText setAsideState{u"Mise de côté", u"موضوعة جانباً", u"Set aside"};
inline constexpr ScreenText setAside{u"Mettre de côté", u"وضع جانباً", u"Set aside"};
inline constexpr ScreenText closeWindow{u"Fermer", u"إغلاق", u"Close"};
inline constexpr ScreenText setAsideQuestion{u"Mettre cette opération de côté ?", u"وضع هذه العملية جانباً؟", u"Set this operation aside?"};
// Makes three promises: no more sending, the operation kept with its alert, and export still
// possible. A change to any of these behaviours needs this text changed too, as the user decides
// on the strength of it.
inline constexpr ScreenText setAsideExplanation{u"Elle ne sera plus envoyée au back-office. Elle reste gardée sur cette caisse avec son alerte et peut être exportée.", u"لن تُرسل بعد الآن إلى المكتب الخلفي. تبقى محفوظة على هذا الجهاز مع تنبيهها ويمكن تصديرها.", u"It will no longer be sent to the back office. It stays kept on this register with its alert and can be exported."};
inline constexpr ScreenText operationSetAside{u"Opération mise de côté.", u"تم وضع العملية جانباً.", u"Operation set aside."};
// Covers a state that changed before the request took effect, for instance an operation no longer
// rejected. It says outright that nothing was done, so it must not follow a successful change.
inline constexpr ScreenText operationNoLongerRejected{u"Cette opération n'est plus refusée en attente : rien n'a été mis de côté.", u"لم تعد هذه العملية مرفوضة في الانتظار: لم يُوضع شيء جانباً.", u"This operation is no longer a rejected one waiting: nothing was set aside."};


// sync
inline constexpr ScreenText stockConflictForSale{u"Conflit de stock à régulariser pour %1.", u"يجب تسوية تعارض المخزون للبيع %1.", u"Stock conflict needs review for %1."};
// Has no %1, unlike the text above, because there is no sale to name. Calling QString::arg() on it
// would replace nothing and log a warning, so the choice of text has to come before the
// substitution.
inline constexpr ScreenText stockConflictForUnknownSale{u"Conflit de stock à régulariser pour une vente.", u"يجب تسوية تعارض المخزون للبيع .", u"Stock conflict needs review for a sale."};
// Ends with a colon and a space in each language because a detail is meant to follow directly.
// Trimming the space would run the two together.
inline constexpr ScreenText operationNeedsReview{u"Une opération POS doit être régularisée : ", u"يجب تسوية عملية نقطة بيع: ", u"A POS operation needs review: "};
inline constexpr ScreenText newBranch{u"Nouvelle succursale", u"فرع جديد", u"New branch"};
inline constexpr ScreenText name{u"Nom", u"الاسم", u"Name"};
inline constexpr ScreenText code{u"Code", u"الرمز", u"Code"};
// Carries the word "optional" inside the label; Name and Code have no such mark. If the address
// became required, the three translations would need to change.
inline constexpr ScreenText addressOptional{u"Adresse (facultatif)", u"العنوان (اختياري)", u"Address (optional)"};
inline constexpr ScreenText create{u"Créer", u"إنشاء", u"Create"};
inline constexpr ScreenText branchCreated{u"Succursale créée.", u"تم إنشاء الفرع.", u"Branch created."};

// receipt content
inline constexpr ScreenText receiptTotal{u"TOTAL", u"المجموع", u"TOTAL"};
// receiptContent() copies this into the closing text with no substitution, so a %1 placed here
// would print as it stands.
inline constexpr ScreenText receiptThanks{u"Merci pour votre visite", u"شكراً لزيارتكم", u"Thank you for shopping"};

// activation view
inline constexpr ScreenText activationNeedsConnection{u"Activation et premier téléchargement nécessitent une connexion.", u"يتطلب التفعيل والتنزيل الأول اتصالاً بالإنترنت.", u"Activation and the first catalog download require a connection."};
inline constexpr ScreenText retry{u"Réessayer", u"إعادة المحاولة", u"Retry"};
inline constexpr ScreenText changeAccount{u"Changer de compte", u"تغيير الحساب", u"Change account"};

// cart line row
inline constexpr ScreenText decreaseQuantity{u"Réduire la quantité", u"تقليل الكمية", u"Decrease quantity"};
inline constexpr ScreenText increaseQuantity{u"Augmenter la quantité", u"زيادة الكمية", u"Increase quantity"};

// cart panel
inline constexpr ScreenText cart{u"Panier", u"السلة", u"Cart"};
// French has "Vider" for the cart and "Effacer" for the search, where English says "Clear" for
// both, so the two texts cannot share one verb.
inline constexpr ScreenText clearCart{u"Vider le panier", u"إفراغ السلة", u"Clear cart"};
inline constexpr ScreenText yourCartIsEmpty{u"Le panier est vide", u"السلة فارغة", u"Your cart is empty"};
inline constexpr ScreenText addProductToStart{u"Ajoutez un produit pour commencer", u"أضف منتجاً للبدء", u"Add a product to get started"};
inline constexpr ScreenText totalDue{u"Total à payer", u"المجموع للدفع", u"Total due"};
inline constexpr ScreenText chargeCustomer{u"Encaisser", u"تحصيل الدفع", u"Charge customer"};
inline constexpr ScreenText previewReceipt{u"Aperçu du ticket", u"معاينة الإيصال", u"Preview receipt"};

// catalogue grid model
inline constexpr ScreenText inStock{u"en stock", u"في المخزون", u"in stock"};

// catalogue panel
inline constexpr ScreenText newSale{u"Nouvelle vente", u"بيع جديد", u"New sale"};
inline constexpr ScreenText searchOrScan{u"Rechercher ou scanner un code-barres…", u"ابحث أو امسح الرمز الشريطي…", u"Search or scan a barcode…"};
inline constexpr ScreenText clearSearch{u"Effacer la recherche", u"مسح البحث", u"Clear search"};
inline constexpr ScreenText noSyncedProductsYet{u"Aucun produit synchronisé.", u"لم تتم مزامنة المنتجات.", u"No synced products yet."};
// Lower case in French and English so that it can follow a figure, as in "12 products". Only one
// form is held; nothing here varies with the number.
inline constexpr ScreenText products{u"produits", u"منتج", u"products"};

// header bar
inline constexpr ScreenText online{u"En ligne", u"متصل", u"Online"};
inline constexpr ScreenText offline{u"Hors ligne", u"غير متصل", u"Offline"};
inline constexpr ScreenText options{u"Options", u"خيارات", u"Options"};

// lock view
inline constexpr ScreenText unlockRegister{u"Déverrouiller la caisse", u"فتح نقطة البيع", u"Unlock register"};
inline constexpr ScreenText connectionAvailable{u"Connexion disponible", u"الاتصال متاح", u"Connection available"};
// Describes how the register is working, where offline above is the bare state. Its counterpart is
// connectionAvailable.
inline constexpr ScreenText offlineMode{u"Mode hors ligne", u"وضع عدم الاتصال", u"Offline mode"};

// sign in view
inline constexpr ScreenText yourRegisterAlwaysReady{u"Votre caisse, toujours prête.", u"نقطة البيع جاهزة دائماً.", u"Your register, always ready."};
inline constexpr ScreenText signInSubtitle{u"Connectez-vous pour activer votre boutique et charger le catalogue.", u"سجّل الدخول لتفعيل متجرك وتحميل الكتالوج.", u"Sign in to activate your store and download its catalog."};
inline constexpr ScreenText email{u"E-mail", u"البريد الإلكتروني", u"Email"};
inline constexpr ScreenText kavenoriPassword{u"Mot de passe Kavenori", u"كلمة مرور كافينوري", u"Kavenori password"};
inline constexpr ScreenText signIn{u"Se connecter", u"تسجيل الدخول", u"Sign in"};

// storage warning
inline constexpr ScreenText storageMayBeErased{u"Le navigateur peut effacer les ventes hors ligne si vous supprimez les données du site. Autorisez le stockage persistant dans les réglages du navigateur.", u"قد يحذف المتصفح المبيعات دون اتصال عند مسح بيانات الموقع. اسمح بالتخزين الدائم من إعدادات المتصفح.", u"The browser may erase offline sales if site data is cleared. Allow persistent storage in your browser settings."};
// clang-format on

} // namespace kavenori::texts
