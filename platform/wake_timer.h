// A timer a window's event loop watches as it watches a port: its handle turns readable once
// the time set has passed, to the microsecond. A toolkit's own timers count whole
// milliseconds and wake late, which would stretch every reply window the link waits out.
#pragma once

#include <chrono>
#include <memory>

#include "platform/serial_port.h"

namespace korvel {

class WakeTimer {
 public:
  virtual ~WakeTimer() = default;
  // What the loop watches; not watchable when the system gave no timer.
  virtual PortWaitHandle Handle() const = 0;
  // Readable `after` from now (at once for zero); replaces what was set before.
  virtual void Set(std::chrono::microseconds after) = 0;
  // Not readable again until the next Set.
  virtual void Clear() = 0;
};

// The system's timer; one whose handle is not watchable when none could be had.
std::unique_ptr<WakeTimer> MakeWakeTimer();

}  // namespace korvel
