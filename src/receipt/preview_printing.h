#pragma once

#include "receipt_document.h"

#include "app/pos_printing.h"

#include <memory>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace kavenori {

// The register's printing service: the receipt in Qt's print preview (zoom, one
// or more pages in view, print to a printer or to a PDF file) as the named job.
class PreviewPrinting : public PosPrinting {
public:
    QCoro::Task<> printReceipt(QString jobName, ReceiptContent content) override;
};

// The preview of a made receipt over the window, until it closes. Its printer
// keeps the receipt's page whatever paper it proposes; a PDF file it prints to
// receives the document's own bytes.
QPrintPreviewDialog* openReceiptPreview(std::shared_ptr<const ReceiptDocument> document,
                                        const QString& jobName, QWidget* window);
QCoro::Task<> previewReceipt(std::shared_ptr<const ReceiptDocument> document, QString jobName,
                             QWidget* window);

// What the preview does when its printer asks for the receipt.
void printReceiptOn(QPrinter& printer, const ReceiptDocument& document);

} // namespace kavenori
