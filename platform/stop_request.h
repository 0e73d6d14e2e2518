// A stop asked for from outside a command-line program: Ctrl-C, and what else the system
// sends to end it politely. Each sets one flag, which the operations read between two
// exchanges with the module, so a stop never cuts a frame or a settings save.
#pragma once

#include <csignal>

namespace korvel {

// Installs the handlers (first thing in main) and gives the flag they set. POSIX: SIGINT,
// SIGTERM and SIGHUP, with SIGPIPE ignored so a reader that went away fails a write instead
// of killing the process. Windows: the console's Ctrl-C, Ctrl-Break and close.
const volatile std::sig_atomic_t& CatchStopRequests();

}  // namespace korvel
