#pragma once

#include <QCoroTask>

namespace kavenori {

// Asks the platform to keep the register's local data from being cleared and
// answers whether it is safe. Desktop data lives in the user's own folder, which
// nothing clears behind the register's back: the answer is true at once.
QCoro::Task<bool> requestPersistentStorage();

} // namespace kavenori
