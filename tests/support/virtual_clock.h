// Time that moves only when told to: a pause moves it by the pause, and a fake port
// moves it by the waits it stands in for. Tests on it take no real time at all.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace korvel::test {

class VirtualClock final : public Clock {
 public:
  void Sleep(std::uint32_t milliseconds) override {
    if (recordSleeps)
      sleeps_.push_back(milliseconds);
    now_ += milliseconds;
  }
  std::uint32_t timeGetTime() override { return now_; }
  void Advance(std::uint32_t milliseconds) { now_ += milliseconds; }

  // Every pause asked for, in order.
  const std::vector<std::uint32_t>& sleeps() const { return sleeps_; }
  // The pauses of the operations themselves (the attempt pause and longer), not the
  // link's send pauses of 1 and 5 ms.
  std::vector<std::uint32_t> OperationPauses() const;
  // Off for a long run whose memory a test measures: no pause is kept then.
  bool recordSleeps = true;

 private:
  std::uint32_t now_ = 0;
  std::vector<std::uint32_t> sleeps_;
};

}  // namespace korvel::test
