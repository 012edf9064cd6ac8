#pragma once

// The printing service of tests: each job is made into its document (the laid-out
// page and the PDF bytes the register would print) and kept. A held job stays
// open, as a preview the cashier has not closed yet, until release().

#include "app/pos_printing.h"
#include "receipt/receipt_document.h"

#include <QList>
#include <QObject>

#include <memory>

namespace kavenori::testing {

class CapturingPrinting : public QObject, public PosPrinting {
    Q_OBJECT
public:
    struct Job {
        QString name;
        ReceiptContent content;
        std::shared_ptr<const ReceiptDocument> document;
    };

    QCoro::Task<> printReceipt(QString jobName, ReceiptContent content) override;

    // The next job stays open until release().
    void holdNext() { _holdNext = true; }
    void release() { emit released(); }
    bool holding() const { return _holding; }

    QList<Job> jobs;

signals:
    void released();

private:
    bool _holdNext = false;
    bool _holding = false;
};

} // namespace kavenori::testing
