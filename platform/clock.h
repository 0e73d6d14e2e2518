// Millisecond sleep and counter. The link and the operations take a Clock so
// tests can run them against a scripted time line.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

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

// `when` in the machine's local time to the millisecond, with its offset from UTC, in the
// ISO 8601 form a spreadsheet and a log reader both take: "2026-12-17T08:01:02.123+01:00".
std::string LocalTimestamp(std::chrono::system_clock::time_point when);
inline std::string LocalTimestamp() {
  return LocalTimestamp(std::chrono::system_clock::now());
}

}  // namespace korvel
