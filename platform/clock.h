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
  // How long the link may wait in one go for something `wanted` ms away on this counter.
  // The machine's clock: all of it. A counter that does not follow real time (a test's
  // steered clock) may give less, so a wait never outlasts what its counter will show.
  virtual std::chrono::milliseconds WaitSpan(std::chrono::milliseconds wanted) { return wanted; }
};

// The machine's own clock.
std::unique_ptr<Clock> MakeSystemClock();

}  // namespace korvel
