#pragma once

// The body of a register's bootstrap, {"data": {products, branch, register, cashiers,
// cursor}}, written piece by piece: the branch, its register, its cashiers and the
// cursor first, then the products as they are read a page at a time. The first bytes
// leave at once and the server never holds the whole catalogue.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {

struct BackOffice;

StreamedAnswer bootstrapBody(const BackOffice& office, qint64 storeId, qint64 branchId);

} // namespace kavenori::backoffice
