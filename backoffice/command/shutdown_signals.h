#pragma once

// Turns SIGINT and SIGTERM into a normal QCoreApplication::quit(), so the server
// closes its database cleanly. The handler only writes to a pipe; the event loop
// reads it.

namespace kavenori::backoffice {

// False when the pipe or the handlers cannot be set up.
bool quitOnTerminationSignals();

} // namespace kavenori::backoffice
