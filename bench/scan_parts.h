// What the scan benchmarks share: the protocol's floor of a Scan Module (the pauses and
// reply windows no implementation avoids), a tone that returns at once, a clock that adds
// up how late its pauses woke, a folder for the settings file, and the median of the runs.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/operation_timing.h"
#include "link/link_timing.h"
#include "platform/clock.h"
#include "platform/tone.h"

namespace korvel::bench {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// One byte, the command block, two check characters and CR, each with its pause.
inline constexpr double kSendMs = (4 * timing::kSendBytePause + timing::kSendBlockPause).count();
inline constexpr double kAttemptMs = timing::kAttemptPause.count() + kSendMs;
inline constexpr double kSilentAttemptMs = kAttemptMs + timing::kReplyWindow.count();

// N silent ports tried twice each in the locked sweep, then "S01" and "V01" answered at
// once after their pause, and "G06" with no pause. Replies on a pty take no line time.
inline double ScanFloorMs(int silentPorts) {
  return 2 * silentPorts * kSilentAttemptMs + 2 * kAttemptMs + kSendMs;
}

// The outcome tone would add its 300 ms to every run; this one returns at once.
class InstantTone final : public Tone {
 public:
  void Beep(ToneFrequency, ToneDuration) override {}
};

// The machine's clock, adding up how much longer than asked its pauses took.
class LatePauseClock final : public Clock {
 public:
  explicit LatePauseClock(double& lateMs) : lateMs_(lateMs) {}
  void Sleep(std::uint32_t milliseconds) override {
    const auto start = Steady::now();
    real_->Sleep(milliseconds);
    lateMs_ += Ms(Steady::now() - start).count() - milliseconds;
  }
  std::uint32_t timeGetTime() override { return real_->timeGetTime(); }
  std::chrono::microseconds UntilReading(std::uint32_t reading) override {
    return real_->UntilReading(reading);
  }

 private:
  double& lateMs_;
  std::unique_ptr<Clock> real_ = MakeSystemClock();
};

// A new folder below `base`, removed with everything in it; an empty path when none could be made.
class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& base) {
    std::string pattern = (base / "korvel-scan-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace korvel::bench
