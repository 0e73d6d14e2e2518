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

  // Between the two, Sleep(1) and the port's 1 ms read wait last about 1 ms. Windows
  // otherwise rounds every wait up to its ~15.6 ms timer tick; POSIX is always that fine.
  // Calls nest; each Begin needs its End (FinePrecision does both).
  virtual void BeginFinePrecision() {}
  virtual void EndFinePrecision() {}
};

// Fine waits for as long as it lives: an operation holds one from start to end.
class FinePrecision {
 public:
  explicit FinePrecision(Clock& clock) : clock_(clock) { clock_.BeginFinePrecision(); }
  ~FinePrecision() { clock_.EndFinePrecision(); }
  FinePrecision(const FinePrecision&) = delete;
  FinePrecision& operator=(const FinePrecision&) = delete;

 private:
  Clock& clock_;
};

// The machine's own clock.
std::unique_ptr<Clock> MakeSystemClock();

}  // namespace korvel
