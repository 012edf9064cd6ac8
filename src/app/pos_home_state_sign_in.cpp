// Signing in, the offline PIN and the lock.

#include "pos_home_state.h"

#include "dialog_requests.h"

#include "core/json_read.h"
#include "core/secure_store.h"

#include <QPointer>

namespace kavenori {

namespace {

// What a cashier is told when the system keyring, which keeps the sign-in,
// cannot be used.
QString keyringMissingText(const PosHomeState& state) {
    return state.t(texts::keyringMissing);
}

} // namespace

// A recorded sign-in failure comes before the missing keyring, whose text is made at each call
// rather than stored.
std::optional<QString> PosHomeState::loginError() const {
    if (_loginError)
        return _loginError;
    if (_keyringMissing)
        return keyringMissingText(*this);
    return std::nullopt;
}

QCoro::Task<> PosHomeState::_login() {
    if (_signingIn)
        co_return; // one sign-in at a time
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosRepository> repo = _repository();
    // Set with no co_await since the test above, so a second call cannot slip in between.
    // _syncPass also does nothing while it is set.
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
        // Thrown to reach the handler below, which turns it into the sign-in error; _identity is
        // still untouched here.
        if (stores.isEmpty())
            throw std::runtime_error(t(texts::thisAccountHasNoStore).toStdString());
        // Must be set before _loadBranchesAndBootstrap, which returns at once without a store.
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
    // Or-ed, so a later sign-in that meets no keyring trouble does not clear what an earlier one
    // noted.
    _keyringMissing |= keyringMissing;
    if (failure)
        _loginError = failure;
    // Reached after success and failure alike; the early returns above happen only once the screen
    // is gone.
    _signingIn = false;
    emit changed();
}

QCoro::Task<> PosHomeState::_unlock() {
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<QString> answer = co_await dialogs->askDigits(unlockTexts(_language));
    if (!self || !answer)
        co_return;
    // With no PIN held, no answer unlocks. A wrong one leaves the lock on and is not asked for
    // again here.
    if (_pin && *answer == *_pin) {
        _locked = false;
        emit changed();
        co_return;
    }
    _message(t(texts::incorrectPin));
}

QCoro::Task<> PosHomeState::_setPin() {
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::shared_ptr<PosRepository> repo = _repository();
    std::optional<QString> pin;
    // Kept as a local, like dialogs: the loop touches no member, since the screen may go while it
    // waits.
    const PinDialogTexts texts = pinSetupTexts(_language);
    while (!pin) // the set-up dialog only ends with a PIN
        pin = co_await dialogs->askDigits(texts);
    // Stored before the screen takes it: if saving throws, _pin and the lock stay as they were.
    co_await repo->savePin(*pin);
    if (!self)
        co_return;
    _pin = pin;
    _locked = false;
    emit changed();
}

// Holds back _syncPass until the lock is cleared, by _unlock, _setPin, a completed branch load or
// signing out.
void PosHomeState::lock() {
    _locked = true;
    emit changed();
}

} // namespace kavenori
