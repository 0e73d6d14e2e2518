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
#include "bench/sweep_bench.h"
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
  korvel::bench::SweepBench bench;
  if (!bench.Start(kPorts))
    return 1;

  std::printf(
      "korvel-cli scan --all --no-lock --json in this process, %d simulated modules on %d ptys,\n"
      "each answering only at %s; %d runs.\n"
      "floor = one port's sweep to the last setting, the pauses and windows the protocol\n"
      "prescribes: 11 settings x 2 silent attempts x (50 ms attempt pause + 9 ms send pauses\n"
      "+ 250 ms reply window) + \"S01\" and \"V01\" answered, each 50 + 9 ms, + \"G06\" 9 ms.\n"
      "ratio = median / floor: 1 when the %d ports cost no more than one.\n\n",
      kPorts, kPorts, last.c_str(), kRuns, kPorts);
  return korvel::bench::TimeSweeps("scan --all, 16 ports, run / one port's sweep", kPorts, kRuns,
                                   kGoalRatio, TimeOneRun)
             ? 0
             : 1;
}
