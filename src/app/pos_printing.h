#pragma once

#include "receipt_content.h"

#include <QCoroTask>

namespace kavenori {

// The platform's printing service, as an interface: a print preview in the
// register, a capture in tests. It lays the receipt out on a page of its width
// and prints it under the job name.
class PosPrinting {
public:
    virtual ~PosPrinting() = default;

    // Finishes when the service is done, whether it printed or not.
    virtual QCoro::Task<> printReceipt(QString jobName, ReceiptContent content) = 0;
};

} // namespace kavenori
