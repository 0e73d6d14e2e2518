// The window's side of a transaction's wait: sleep until the port has a byte, the window
// has an event, or the time is up, and handle the window's events as they come.
#pragma once

#include <QSocketNotifier>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/serial_port.h"
#include "platform/wake_timer.h"

namespace korvel {

class PortOrEventWait {
 public:
  PortOrEventWait();

  // Handles the pending events, then, if none was pending, sleeps until the first of: the
  // port's descriptor readable (when `port` is watchable), a window-system or posted
  // event, or `limit`; handles what woke it and returns.
  void Wait(const PortWaitHandle& port, std::chrono::microseconds limit);

 private:
  // The end of the wait, to the microsecond, watched beside the port; a Qt timer where the
  // system gave none.
  std::unique_ptr<WakeTimer> timer_;
  std::optional<QSocketNotifier> expired_;
};

}  // namespace korvel
