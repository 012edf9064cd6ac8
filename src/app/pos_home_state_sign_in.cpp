// Signing in, the offline PIN and the lock.

#include "pos_home_state.h"

#include "core/json_read.h"
#include "core/secure_store.h"

#include <QPointer>

namespace kavenori {

namespace {

// What a cashier is told when the system keyring, which keeps the sign-in,
// cannot be used.
QString keyringMissingText(const PosHomeState& state) {
    return state.t(
        QStringLiteral("Le trousseau sécurisé du système est introuvable : la caisse ne peut pas "
                       "garder votre connexion. Sous Linux, ouvrez une session de bureau avec son "
                       "trousseau (GNOME Keyring ou KWallet), puis réessayez."),
        QStringLiteral("تعذّر الوصول إلى خزنة كلمات المرور الآمنة في النظام، لذا لا يمكن لنقطة "
                       "البيع حفظ تسجيل دخولك. على لينكس، افتح جلسة سطح مكتب بخزنتها (GNOME "
                       "Keyring أو KWallet) ثم أعد المحاولة."),
        QStringLiteral("The system's secure keyring cannot be reached, so the register cannot keep "
                       "your sign-in. On Linux, open a desktop session with its keyring (GNOME "
                       "Keyring or KWallet), then try again."));
}

} // namespace

std::optional<QString> PosHomeState::loginError() const {
    if (_loginError)
        return _loginError;
    if (_keyringMissing)
        return keyringMissingText(*this);
    return std::nullopt;
}

PinDialogTexts PosHomeState::_unlockTexts() const {
    return {t(QStringLiteral("Code de caisse"), QStringLiteral("رمز نقطة البيع"),
              QStringLiteral("Register PIN")),
            QString(),
            t(QStringLiteral("Annuler"), QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
            t(QStringLiteral("Déverrouiller"), QStringLiteral("فتح"), QStringLiteral("Unlock")), 0};
}

PinDialogTexts PosHomeState::_pinSetupTexts() const {
    return {t(QStringLiteral("Créer votre code hors ligne"),
              QStringLiteral("إنشاء رمز العمل دون اتصال"), QStringLiteral("Set your offline PIN")),
            t(QStringLiteral("4 à 6 chiffres"), QStringLiteral("من 4 إلى 6 أرقام"),
              QStringLiteral("4 to 6 digits")),
            QString(),
            t(QStringLiteral("Enregistrer"), QStringLiteral("حفظ"), QStringLiteral("Save")), 4};
}

QCoro::Task<> PosHomeState::_login() {
    if (_signingIn)
        co_return; // one sign-in at a time
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosRepository> repo = _repository();
    _signingIn = true;
    _signInStarted = true;
    _loginError.reset();
    emit changed();
    std::optional<QString> failure;
    bool keyringMissing = false;
    try {
        const QJsonObject identity =
            co_await repo->login(_emailController.trimmed(), _passwordController);
        if (!self)
            co_return;
        const QJsonArray stores = json::list(identity.value(QStringLiteral("stores")));
        if (stores.isEmpty())
            throw std::runtime_error(t(QStringLiteral("Ce compte ne possède aucune boutique."),
                                       QStringLiteral("هذا الحساب لا يملك متجراً."),
                                       QStringLiteral("This account has no store."))
                                         .toStdString());
        _storeUuid = json::uuidOf(stores.first());
        _identity = identity;
        emit changed();
        co_await _loadBranchesAndBootstrap();
        if (!self)
            co_return;
        const std::optional<QString> pin = co_await repo->pin();
        if (!self)
            co_return;
        if (pin) {
            _pin = pin;
            emit changed();
        } else {
            co_await _setPin();
        }
    } catch (const SecureStoreUnavailable&) {
        // Usually met before the credentials go out: every request reads the stored token.
        keyringMissing = true;
    } catch (const std::exception& error) {
        failure = _readError(error);
    }
    if (!self)
        co_return;
    _keyringMissing |= keyringMissing;
    if (failure)
        _loginError = failure;
    _signingIn = false;
    emit changed();
}

QCoro::Task<> PosHomeState::_unlock() {
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<QString> answer = co_await dialogs->askDigits(_unlockTexts());
    if (!self || !answer)
        co_return;
    if (_pin && *answer == *_pin) {
        _locked = false;
        emit changed();
        co_return;
    }
    _message(t(QStringLiteral("Code incorrect."), QStringLiteral("الرمز غير صحيح."),
               QStringLiteral("Incorrect PIN.")));
}

QCoro::Task<> PosHomeState::_setPin() {
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::shared_ptr<PosRepository> repo = _repository();
    std::optional<QString> pin;
    const PinDialogTexts texts = _pinSetupTexts();
    while (!pin) // the set-up dialog only ends with a PIN
        pin = co_await dialogs->askDigits(texts);
    co_await repo->savePin(*pin);
    if (!self)
        co_return;
    _pin = pin;
    _locked = false;
    emit changed();
}

void PosHomeState::lock() {
    _locked = true;
    emit changed();
}

} // namespace kavenori
