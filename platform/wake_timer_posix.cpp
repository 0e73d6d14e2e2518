// The wake timer on Linux: a timerfd on the monotonic clock, which poll() sees as readable
// once it has expired.
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/fds/unique_fd.h"
#include "platform/wake_timer.h"

namespace korvel {
namespace {

class TimerFd final : public WakeTimer {
 public:
  TimerFd() : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

  PortWaitHandle Handle() const override {
    return fd_.get() < 0 ? PortWaitHandle{}
                         : PortWaitHandle{.watchable = true, .native = fd_.get()};
  }

  void Set(std::chrono::microseconds after) override {
    // A zero time would disarm it; a nanosecond is "at once".
    const std::int64_t nanos = std::max<std::int64_t>(after.count() * 1000, 1);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(nanos / 1000000000);
    when.it_value.tv_nsec = static_cast<long>(nanos % 1000000000);
    Arm(when);
  }

  void Clear() override { Arm(itimerspec{}); }

 private:
  // Arming anew also forgets an expiry not yet read, so the handle is readable only for this one.
  void Arm(const itimerspec& when) {
    if (fd_.get() < 0)
      return;
    ::timerfd_settime(fd_.get(), 0, &when, nullptr);
  }

  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<WakeTimer> MakeWakeTimer() {
  return std::make_unique<TimerFd>();
}

}  // namespace korvel
