/*
 * Makes a receipt's document once, shows it in a print preview and suspends the coroutine until
 * the dialog finishes. Each time the dialog asks for pages, the receipt is either painted on the
 * given printer or, for a PDF file, its ready bytes are saved.
 */
#include "preview_printing.h"

#include <QApplication>
#include <QCoroSignal>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

#include <cstdio>

namespace kavenori {

namespace {

// A printer about to write a PDF file (print to file) rather than a preview page
// or a printer's job.
bool writesPdfFile(QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
           printer.paintEngine()->type() == QPaintEngine::Pdf;
}

void saveBytes(const QString& path, const QByteArray& bytes) {
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file as it
    // was. The failure is reported on stderr only.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        std::fprintf(stderr, "kavenori-pos: cannot write the receipt to %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
}

} // namespace

void printReceiptOn(QPrinter& printer, const ReceiptDocument& document) {
    if (writesPdfFile(printer)) {
        saveBytes(printer.outputFileName(), document.pdf);
        return;
    }
    // Resolution is in dots per inch and a point is 1/72 inch: at 144 dots per inch, a point takes
    // 2 dots.
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // The receipt's own page from the paper's corner, whatever the printer proposes.
    paintReceipt(painter, document.page, printer.resolution() / 72.0);
}

QPrintPreviewDialog* openReceiptPreview(std::shared_ptr<const ReceiptDocument> document,
                                        const QString& jobName, QWidget* window) {
    auto* dialog = new QPrintPreviewDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(jobName);
    QPrinter* printer = dialog->printer();
    printer->setDocName(jobName);
    printer->setPageLayout(receiptPageLayout(document->page));
    printer->setFullPage(true);
    // The lambda shares ownership of the document, which must live as long as the dialog can ask
    // for it.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [document](QPrinter* asking) { printReceiptOn(*asking, *document); });
    dialog->open();
    return dialog;
}

QCoro::Task<> previewReceipt(std::shared_ptr<const ReceiptDocument> document, QString jobName,
                             QWidget* window) {
    // The dialog deletes itself on close, so it is held by a QPointer, which turns null then
    // instead of dangling.
    const QPointer<QPrintPreviewDialog> dialog =
        openReceiptPreview(std::move(document), jobName, window);
    co_await qCoro(dialog.data(), &QDialog::finished);
}

QCoro::Task<> PreviewPrinting::printReceipt(QString jobName, ReceiptContent content) {
    const auto document = std::make_shared<const ReceiptDocument>(makeReceiptDocument(content));
    co_await previewReceipt(document, jobName, QApplication::activeWindow());
}

} // namespace kavenori
