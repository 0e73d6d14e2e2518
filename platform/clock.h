// Millisecond sleep and counter. The link and the operations take a Clock so
// tests can run them against a scripted time line.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace korvel {

class Clock {
 public:
  virtual ~Clock() = default;
  // Pauses the calling thread for about `milliseconds`.
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  // 32-bit millisecond counter; counts up and wraps from 2^32 - 1 to 0.
  virtual std::uint32_t timeGetTime() = 0;
  // How long the link may wait in one go for the counter to read `reading` (a difference
  // from now that wraps as the counter does; one already passed gives 0). By default the
  // whole milliseconds between, as a counter that follows real time. The machine's clock
  // gives the time to the very tick; a test's steered counter may give less, so no wait
  // outlasts what its counter will show.
  virtual std::chrono::microseconds UntilReading(std::uint32_t reading) {
    const auto ahead = static_cast<std::int32_t>(reading - timeGetTime());
    return std::chrono::milliseconds{ahead > 0 ? ahead : 0};
  }
};

// The machine's own clock.
std::unique_ptr<Clock> MakeSystemClock();

}  // namespace korvel
