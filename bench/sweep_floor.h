// One port's sweep to the last line setting, the floor that sweeping many ports at once is
// measured against (korvel-cli scan --all, the rack window's Find all).
#pragma once

#include <algorithm>
#include <vector>

#include "core/operation_timing.h"
#include "link/link_timing.h"
#include "platform/line_setting.h"

namespace korvel::bench {

// One byte, the command block, two check characters and CR, each with its pause.
constexpr double kSendMs = (4 * timing::kSendBytePause + timing::kSendBlockPause).count();
constexpr double kAttemptMs = timing::kAttemptPause.count() + kSendMs;
constexpr double kSilentAttemptMs = kAttemptMs + timing::kReplyWindow.count();

// Two silent attempts at each of the eleven settings before the last, "S01" answered at once
// there, then "V01" after its pause and "G06" with none. Replies on a pty take no line time.
inline double OnePortFloorMs() {
  const auto settings = static_cast<double>(LineSettingTable.size());
  return 2 * (settings - 1) * kSilentAttemptMs + 2 * kAttemptMs + kSendMs;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace korvel::bench
