/*
 * Completes at once with true, without asking the system anything.
 */
#include "persistent_storage.h"

namespace kavenori {

QCoro::Task<bool> requestPersistentStorage() {
    co_return true;
}

} // namespace kavenori
