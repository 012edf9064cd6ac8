/*
 * Keeps the language in step with the saved preference. start() and _setLocale launch their
 * coroutines without awaiting them; both ways go through apply, so localeChanged is emitted only
 * on a real change.
 */
#include "kavenori_pos_app_state.h"

#include "core/store_error.h"
#include "core/store_keys.h"

#include <QPointer>

namespace kavenori {

const QStringList KavenoriPosAppState::supportedLanguages = {
    QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")};

KavenoriPosAppState::KavenoriPosAppState(std::shared_ptr<Preferences> prefs, QObject* parent)
    : QObject(parent), _prefs(std::move(prefs)) {}

void KavenoriPosAppState::start() {
    restoreSavedLocale();
}

void KavenoriPosAppState::_setLocale(const QString& code) {
    apply(code);
    saveLocale(code);
}

void KavenoriPosAppState::apply(const QString& code) {
    if (code == _locale)
        return;
    _locale = code;
    emit localeChanged(_locale);
}

QCoro::Task<> KavenoriPosAppState::restoreSavedLocale() {
    // The state may be destroyed during the read: self tells whether it still exists, and the
    // local prefs keeps the preferences alive.
    const QPointer<KavenoriPosAppState> self(this);
    const std::shared_ptr<Preferences> prefs = _prefs;
    QJsonValue saved;
    try {
        saved = co_await prefs->read(keys::locale);
    } catch (const StoreError&) {
        co_return; // French stays
    }
    if (self && saved.isString())
        apply(saved.toString());
}

// The code is taken by value, as the caller's string may be gone before the write ends.
QCoro::Task<> KavenoriPosAppState::saveLocale(QString code) {
    const std::shared_ptr<Preferences> prefs = _prefs;
    try {
        co_await prefs->write(keys::locale, code);
    } catch (const StoreError&) {
        // The language stays changed for this run and comes back at the next start.
    }
}

} // namespace kavenori
