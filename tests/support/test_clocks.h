// Clocks for tests that need to steer time: the link takes its clock at the seam.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "tests/support/virtual_clock.h"

namespace korvel::test {

// Real time shifted by a fixed amount, to put the 32-bit counter where a test wants it.
class OffsetClock final : public Clock {
 public:
  explicit OffsetClock(std::uint32_t offset) : real_(MakeSystemClock()), offset_(offset) {}
  // A clock whose counter reads `value` now.
  static std::unique_ptr<OffsetClock> ReadingNow(std::uint32_t value) {
    auto probe = MakeSystemClock();
    return std::make_unique<OffsetClock>(value - probe->timeGetTime());
  }
  void Sleep(std::uint32_t milliseconds) override { real_->Sleep(milliseconds); }
  std::uint32_t timeGetTime() override { return real_->timeGetTime() + offset_; }

 private:
  std::unique_ptr<Clock> real_;
  std::uint32_t offset_;
};

// Time moves by `step` ms at each reading and never otherwise; pauses are only recorded.
class StepClock final : public Clock {
 public:
  explicit StepClock(std::uint32_t step) : step_(step) {}
  void Sleep(std::uint32_t milliseconds) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(milliseconds);
  }
  std::uint32_t timeGetTime() override {
    std::lock_guard lock(mutex_);
    now_ += step_;
    return now_;
  }
  std::vector<std::uint32_t> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  // Real waits do not move this counter: the link waits a read's worth at a time, as it
  // polled before it could wait.
  std::chrono::microseconds UntilReading(std::uint32_t reading) override {
    return std::min(Clock::UntilReading(reading), std::chrono::microseconds{1000});
  }

 private:
  mutable std::mutex mutex_;
  std::uint32_t step_;
  std::uint32_t now_ = 0;
  std::vector<std::uint32_t> sleeps_;
};

}  // namespace korvel::test
