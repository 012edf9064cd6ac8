#pragma once

// What the change log keeps of a catalogue import, from the admin or the command line:
// the import itself (the file's name and SHA-256, and what it did), and each product it
// changed with its record before and after.

#include "backoffice/catalogue/catalogue_import.h"

#include <optional>

namespace kavenori::backoffice {

class AuditLog;

void auditImport(const AuditLog& audit, qint64 storeId, std::optional<qint64> userId,
                 const QString& fileName, const QByteArray& file, const ImportReport& report);

} // namespace kavenori::backoffice
