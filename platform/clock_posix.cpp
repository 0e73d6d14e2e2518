// The machine's clock on POSIX: a monotonic millisecond counter and nanosleep; the local
// time from the C library's zone rules.
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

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

std::string LocalTimestamp(std::chrono::system_clock::time_point when) {
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(when.time_since_epoch());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(millis);
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  ::localtime_r(&whole, &local);
  const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
  const long hours = std::labs(offset) / 60;
  const long minutes = std::labs(offset) % 60;
  char text[128];  // room for any values the fields can hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>((millis - seconds).count()), offset < 0 ? '-' : '+',
                hours, minutes);
  return text;
}

}  // namespace korvel
