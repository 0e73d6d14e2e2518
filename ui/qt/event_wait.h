// The window's side of a transaction's wait: sleep until the port has a byte, the window
// has an event, or the time is up, and handle the window's events as they come.
#pragma once

#include <chrono>

#include "platform/serial_port.h"

namespace korvel {

// Handles the pending events, then, if none was pending, sleeps until the first of: the
// port's descriptor readable (when `port` is watchable), a window-system or posted
// event, or `limit`; handles what woke it and returns.
void WaitForPortOrEvents(const PortWaitHandle& port, std::chrono::microseconds limit);

}  // namespace korvel
