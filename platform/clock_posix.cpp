// The machine's clock on POSIX: a monotonic millisecond counter and nanosleep.
#include <time.h>

#include <cerrno>

#include "platform/clock.h"

namespace korvel {

namespace {

class SystemClock final : public Clock {
 public:
  // An absolute deadline, so a signal in the middle does not stretch the pause.
  void Sleep(std::uint32_t milliseconds) override {
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const std::uint64_t nanos = static_cast<std::uint64_t>(deadline.tv_nsec) +
                                static_cast<std::uint64_t>(milliseconds) * 1000000u;
    deadline.tv_sec += static_cast<time_t>(nanos / 1000000000u);
    deadline.tv_nsec = static_cast<long>(nanos % 1000000000u);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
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
