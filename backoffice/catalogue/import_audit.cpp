/*
 * Records an import as one entry with its counts, followed by one entry per updated product, under
 * the same store and user. Created products appear just in the counts.
 */
#include "backoffice/catalogue/import_audit.h"

#include "backoffice/audit_log.h"

#include <QCryptographicHash>
#include <QJsonObject>

namespace kavenori::backoffice {

// Opens no transaction itself, so the caller decides what the entries commit with. The hash is
// taken over the file's bytes as given, so a kept copy can be matched to its entry.
void auditImport(const AuditLog& audit, qint64 storeId, std::optional<qint64> userId,
                 const QString& fileName, const QByteArray& file, const ImportReport& report) {
    const ImportCounts& counts = report.counts;
    audit.record(
        {storeId, userId, QStringLiteral("catalogue.import"), fileName, QJsonValue(),
         QJsonObject{{QStringLiteral("file"), fileName},
                     {QStringLiteral("sha256"),
                      QString::fromLatin1(
                          QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex())},
                     {QStringLiteral("lines"), counts.lines},
                     {QStringLiteral("productsCreated"), counts.productsCreated},
                     {QStringLiteral("productsUpdated"), counts.productsUpdated},
                     {QStringLiteral("variantsCreated"), counts.variantsCreated},
                     {QStringLiteral("variantsUpdated"), counts.variantsUpdated},
                     {QStringLiteral("stockSet"), counts.stockSet}}});
    // The list holds the entry's subject, the record before and the record after, in that order.
    // Both records are written as JSON strings, not objects.
    for (const QStringList& updated : report.updatedProducts)
        audit.record({storeId, userId, QStringLiteral("product.update"), updated.value(0),
                      QJsonValue(updated.value(1)), QJsonValue(updated.value(2))});
}

} // namespace kavenori::backoffice
