// Sweeping many ports at once (korvel-cli scan --all, the rack window's Find all) against
// one port's sweep to the last line setting: the simulated modules, the runs and the table.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/goal_line.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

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

// `ports` simulated modules on ptys as COM1 and up, each answering only at the last setting,
// in a settings home of the bench's own (its journal too, never the user's).
class SweepBench {
 public:
  bool Start(int ports) {
    std::map<std::int32_t, std::string> devices;
    for (int n = 1; n <= ports; ++n) {
      sim::ModuleContent content;
      content.setting = LineSettingTable.back();
      content.serial = "RACK" + std::to_string(1000 + n);
      modules_.push_back(sim::ModuleSimulator::Start(content));
      if (!modules_.back()) {
        std::printf("no pty for a simulated module\n");
        return false;
      }
      devices[n] = modules_.back()->DevicePath();
    }
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
    setenv("XDG_STATE_HOME", (home_.path() / "state").c_str(), 1);
    test::WriteRegistryFile(home_.path() / "VORDA" / "KORVEL_Tools.reg", devices, std::nullopt);
    return true;
  }

 private:
  test::TempDir home_;
  std::vector<std::unique_ptr<sim::ModuleSimulator>> modules_;
};

// `runs` runs of `timeOne` (false: not every module found), then the table and the goal
// line of the median against one port's sweep; false when a run failed.
inline bool TimeSweeps(const std::string& measure, int ports, int runs, double goalRatio,
                       const std::function<bool(double& ms)>& timeOne) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    double ms = 0;
    if (!timeOne(ms)) {
      std::printf("run %d: not every module was found\n", run + 1);
      return false;
    }
    times.push_back(ms);
  }
  const double floor = OnePortFloorMs();
  const double median = Median(times);
  const double best = *std::min_element(times.begin(), times.end());
  std::printf("ports | floor ms | median ms |  best ms | ratio  | best ratio\n");
  std::printf("%5d | %8.1f | %9.1f | %8.1f | %6.4f | %6.4f\n\n", ports, floor, median, best,
              median / floor, best / floor);
  Goal(measure, median / floor, "<=", goalRatio);
  return true;
}

}  // namespace korvel::bench
