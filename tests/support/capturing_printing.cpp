/*
 * Keeps each print job, with its document already made, before any waiting starts, so a test can
 * inspect a held job that is still open.
 */
#include "capturing_printing.h"

#include <QCoroSignal>

namespace kavenori::testing {

QCoro::Task<> CapturingPrinting::printReceipt(QString jobName, ReceiptContent content) {
    const auto document = std::make_shared<const ReceiptDocument>(makeReceiptDocument(content));
    jobs.append(Job{jobName, content, document});
    if (!_holdNext)
        co_return;
    _holdNext = false;
    _holding = true;
    co_await qCoro(this, &CapturingPrinting::released);
    _holding = false;
}

} // namespace kavenori::testing
