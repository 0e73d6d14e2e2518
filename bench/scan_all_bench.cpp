// korvel-cli scan --all, run in this process as the command line runs it, against 16 simulated
// modules on 16 ptys that each answer only at the last line setting, lock box cleared: every
// port sweeps all twelve settings at once, so the whole run should cost one port's sweep.
// Lines starting "GOAL" go to run_all.sh's table.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/goal_line.h"
#include "bench/sweep_floor.h"
#include "cli/arguments.h"
#include "cli/run.h"
#include "link/module_link.h"
#include "platform/line_setting.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kPorts = 16;
constexpr int kRuns = 5;
// The whole run against one port's sweep: the ports must overlap almost entirely.
constexpr double kGoalRatio = 1.05;

// One scan --all --no-lock --json; false unless every module was found and read.
bool TimeOneRun(double& ms) {
  korvel::cli::Options options{
      .command = korvel::cli::Command::Scan, .json = true, .noLock = true, .all = true};
  const volatile std::sig_atomic_t interrupted = 0;
  std::ostringstream out;
  std::ostringstream err;
  const auto start = Steady::now();
  const int status = korvel::cli::Run(options, out, err, interrupted);
  ms = Ms(Steady::now() - start).count();
  const std::string summary = R"("all":true,"found":)" + std::to_string(kPorts) + ",";
  if (status != 0 || out.str().find(summary) == std::string::npos) {
    std::fprintf(stderr, "status %d\n%s%s", status, out.str().c_str(), err.str().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  const std::string last = korvel::LineSettingTable.back();
  std::vector<std::unique_ptr<korvel::sim::ModuleSimulator>> modules;
  std::map<std::int32_t, std::string> devices;
  for (int n = 1; n <= kPorts; ++n) {
    korvel::sim::ModuleContent content;
    content.setting = last;
    modules.push_back(korvel::sim::ModuleSimulator::Start(content));
    if (!modules.back()) {
      std::printf("no pty for a simulated module\n");
      return 1;
    }
    devices[n] = modules.back()->DevicePath();
  }
  const korvel::test::TempDir home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  // Each port's line goes to a journal of the bench's own, never the user's.
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  korvel::test::WriteRegistryFile(home.path() / "VORDA" / "KORVEL_Tools.reg", devices,
                                  std::nullopt);

  const double floor = korvel::bench::OnePortFloorMs();
  std::printf(
      "korvel-cli scan --all --no-lock --json in this process, %d simulated modules on %d ptys,\n"
      "each answering only at %s; %d runs.\n"
      "floor = one port's sweep to the last setting, the pauses and windows the protocol\n"
      "prescribes: 11 settings x 2 silent attempts x (50 ms attempt pause + 9 ms send pauses\n"
      "+ 250 ms reply window) + \"S01\" and \"V01\" answered, each 50 + 9 ms, + \"G06\" 9 ms.\n"
      "ratio = median / floor: 1 when the %d ports cost no more than one.\n\n",
      kPorts, kPorts, last.c_str(), kRuns, kPorts);
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    double ms = 0;
    if (!TimeOneRun(ms)) {
      std::printf("run %d: not every module was found\n", run + 1);
      return 1;
    }
    times.push_back(ms);
  }
  const double median = korvel::bench::Median(times);
  const double best = *std::min_element(times.begin(), times.end());
  std::printf("ports | floor ms | median ms |  best ms | ratio  | best ratio\n");
  std::printf("%5d | %8.1f | %9.1f | %8.1f | %6.4f | %6.4f\n\n", kPorts, floor, median, best,
              median / floor, best / floor);
  korvel::bench::Goal("scan --all, 16 ports, run / one port's sweep", median / floor,
                      "<=", kGoalRatio);
  return 0;
}
