// Millisecond sleep and counter. The link and the operations take a Clock so
// tests can run them against a scripted time line.
#pragma once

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
};

// The machine's own clock.
std::unique_ptr<Clock> MakeSystemClock();

}  // namespace korvel
