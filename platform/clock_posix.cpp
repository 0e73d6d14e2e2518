// The machine's clock on POSIX: a monotonic millisecond counter and nanosleep.
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <chrono>

#include "platform/clock.h"

namespace korvel {

namespace {

// Linux lets a sleep end up to the thread's timer slack (50 us by default) late, to batch
// wake-ups; an operation makes dozens of short pauses, and the protocol's timing is in
// whole milliseconds, so the calling thread asks for the timer's own precision. Also
// tightens the port's waits (poll), which run on the same thread.
void TightenTimerSlack() {
#ifdef PR_SET_TIMERSLACK
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

class SystemClock final : public Clock {
 public:
  // An absolute deadline, so a signal in the middle does not stretch the pause.
  void Sleep(std::uint32_t milliseconds) override {
    TightenTimerSlack();
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const std::uint64_t nanos = static_cast<std::uint64_t>(deadline.tv_nsec) +
                                static_cast<std::uint64_t>(milliseconds) * 1000000u;
    deadline.tv_sec += static_cast<time_t>(nanos / 1000000000u);
    deadline.tv_nsec = static_cast<long>(nanos % 1000000000u);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
  }

  // To the nanosecond at which the counter turns to `reading`, so a wait for the end of a
  // window ends on its tick rather than up to a millisecond after it.
  std::chrono::microseconds UntilReading(std::uint32_t reading) override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nanos = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                                static_cast<std::uint64_t>(now.tv_nsec);
    const std::uint64_t ms = nanos / 1000000u;
    const auto ahead = static_cast<std::int32_t>(reading - static_cast<std::uint32_t>(ms));
    if (ahead <= 0) {
      return std::chrono::microseconds{0};
    }
    const std::uint64_t tick = (ms + static_cast<std::uint64_t>(ahead)) * 1000000u;
    return std::chrono::ceil<std::chrono::microseconds>(std::chrono::nanoseconds{tick - nanos});
  }

  // Milliseconds of the monotonic clock, truncated to 32 bits so it wraps as the platform's does.
  std::uint32_t timeGetTime() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
  }
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() {
  return std::make_unique<SystemClock>();
}

}  // namespace korvel
