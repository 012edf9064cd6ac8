/*
 * Bundles a test's stores, dialogs and printing into a screen's services, and answers the storage
 * question with a fixed yes or no, chosen once when the bundle is made.
 */
#include "screen_services.h"

namespace kavenori::testing {

namespace {

QCoro::Task<bool> answerKept() {
    co_return true;
}
QCoro::Task<bool> answerMayBeCleared() {
    co_return false;
}

} // namespace

PosHomeServices screenServices(TestStores& stores, bool persistentStorage,
                               std::shared_ptr<PosDialogs> dialogs,
                               std::shared_ptr<PosPrinting> printing) {
    return {stores.stores, persistentStorage ? &answerKept : &answerMayBeCleared,
            std::move(dialogs), std::move(printing)};
}

} // namespace kavenori::testing
