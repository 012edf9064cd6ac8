#pragma once

// A register ready to sell, for the screen's flow tests: signed in, activated,
// with an offline PIN, a catalogue and recent sales, its dialogs scripted. Either
// seeded as a register that signed in before (its requests go to a dead address,
// or to a scripted server), or signed in for real against a back office.

#include "catalogue_fixtures.h"
#include "memory_stores.h"
#include "scripted_dialogs.h"

#include "app/pos_home_state.h"

#include <functional>
#include <memory>

namespace kavenori::testing {

class RegisterFixture {
public:
    // Nothing listens there: every request fails at once, as offline.
    static inline const QString offline = QStringLiteral("http://127.0.0.1:9/api/v1");
    static inline const QString pin = QStringLiteral("1234");

    struct Seed {
        QString baseUrl = offline;
        QJsonArray catalogue = smallCatalogue();
        QJsonArray recentSales = sampleRecentSales();
        bool persistentStorage = true; // what the platform answers when asked to keep the data
    };

    // A register that signed in and bootstrapped before: identity "u-1" of store
    // "s-1", an access token, the PIN, branch "b-1" ("Alger Centre"), register
    // "r-1", the catalogue and the recent sales.
    explicit RegisterFixture(const Seed& seed);
    RegisterFixture() : RegisterFixture(Seed{}) {}
    // A register that signs in at a back office and downloads its default branch.
    static std::unique_ptr<RegisterFixture> signedInAt(const QString& baseUrl, const QString& email,
                                                       const QString& password);

    // Makes the screen over the given services (a whole screen of widgets, say)
    // and gives its state.
    using ScreenMaker = std::function<PosHomeState*(const QString& baseUrl, PosHomeServices)>;

    // Starts the screen and waits until the selling view shows: unlocked by the
    // back office's answer, or with the PIN when it cannot be reached. Without a
    // maker the fixture holds a bare screen state of its own.
    void start(const ScreenMaker& makeScreen = {});

    // Two sales the back office confirmed, newest first.
    static QJsonArray sampleRecentSales();

    TestStores stores;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<PosPrinting> printing; // none unless a test sets one before start()
    PosHomeState* state = nullptr;

private:
    RegisterFixture(QString baseUrl, bool online);

    QString _baseUrl;
    std::unique_ptr<PosHomeState> _ownState;
    bool _online = false;
    bool _persistentStorage = true;
};

// The cart's lines as "key" + "x" + quantity, in order: what a test compares.
QStringList cartKeys(const PosHomeState& state);

} // namespace kavenori::testing
