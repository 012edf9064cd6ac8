#pragma once

// kavenori-backoffice --check-config: what a start would do short of listening. The database
// is opened (a SQLite file is created, tables are created or upgraded) and the certificate
// and key are read and matched (or the local ones generated), and the outcome is printed.

#include "backoffice/server_options.h"

namespace kavenori::backoffice {

// 0 when the server can start with `options`, 1 with the problem on standard error.
int checkConfiguration(const ServerOptions& options);

} // namespace kavenori::backoffice
