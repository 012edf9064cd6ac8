#pragma once

// kavenori-backoffice's command line (see --help): parses the options, opens the
// database and serves until SIGINT or SIGTERM.

#include "backoffice/server_options.h"

namespace kavenori::backoffice {

using ExtraRoutes = decltype(ServerOptions::extraRoutes);

// The process's exit status.
int runBackOffice(int argc, char* argv[], const ExtraRoutes& extraRoutes);

} // namespace kavenori::backoffice
