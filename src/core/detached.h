#pragma once

#include <QCoroTask>

namespace kavenori {

// Runs a task nobody waits for. A failure that escapes it is reported on the
// console, as an unhandled failure, instead of vanishing.
void detach(QCoro::Task<> task, const char* what);

} // namespace kavenori
