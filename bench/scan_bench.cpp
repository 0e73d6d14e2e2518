// Scan Module through the core, as a window's click runs it, against one simulated module
// behind N silent ports, and its overhead over the protocol's own floor: the attempt pauses,
// the send pauses and the reply windows that no implementation can avoid. Run with the
// settings file on a disk and on tmpfs; lines starting "GOAL" go to run_all.sh's table.
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/statfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/goal_line.h"
#include "bench/scan_parts.h"
#include "core/operations.h"
#include "core/program.h"
#include "tests/support/module_ports.h"

namespace {

using korvel::bench::InstantTone;
using korvel::bench::LatePauseClock;
using korvel::bench::Median;
using korvel::bench::Ms;
using korvel::bench::Steady;
using korvel::bench::TempFolder;

// A window that draws nothing: what is measured is the tool's own work on the line.
class HeadlessWindow final : public korvel::OperationObserver {
 public:
  void OnEvent(const korvel::OperationEvent& event) override {
    if (const auto* ended = std::get_if<korvel::event::Ended>(&event.what);
        ended != nullptr && !ended->result.error.empty())
      std::fprintf(stderr, "%s\n", ended->result.error.c_str());
  }
};

struct Timing {
  double ms = 0;
  double latePausesMs = 0;
};

// One full Scan Module, from a file that remembers no port, as the window runs it: its line
// goes to a journal beside the file, and that write is timed with the rest.
Timing TimeOneScan(const std::filesystem::path& file,
                   const std::map<std::int32_t, std::string>& devices, bool& found) {
  korvel::test::WriteRegistryFile(file, devices, std::nullopt);
  Timing timing;
  korvel::ProgramParts parts;
  parts.registryFile = file;
  parts.tone = std::make_unique<InstantTone>();
  parts.trace = korvel::Trace(false);
  parts.clock = std::make_unique<LatePauseClock>(timing.latePausesMs);
  parts.face = "window";
  parts.journalFolder = file.parent_path() / "korvel-tools";
  korvel::Program program(std::move(parts));
  HeadlessWindow window;
  timing.latePausesMs = 0;
  const auto start = Steady::now();
  korvel::ScanModule(
      program, window,
      korvel::ScanRequest{
          .common = korvel::RequestOf(program), .reach = korvel::kFullScan, .locked = true});
  timing.ms = Ms(Steady::now() - start).count();
  found = program.ModuleReady;
  return timing;
}

struct PendingGoal {
  std::string measure;
  double value;
  double goal;
};

// Overhead goals over the floor, in per cent: with the settings file on a disk.
constexpr double kGoalNoSilentPercent = 2;
constexpr double kGoalSilentPercent = 1;

// One table row, and its figure kept in `goals` for after the table.
bool RunCase(const std::filesystem::path& folder, const char* where, int silentPorts, int runs,
             std::vector<PendingGoal>& goals) {
  std::vector<std::unique_ptr<korvel::sim::ModuleSimulator>> modules;
  std::map<std::int32_t, std::string> devices;
  korvel::sim::Faults silent;
  silent.silent = true;
  for (int n = 1; n <= silentPorts + 1; ++n) {
    modules.push_back(
        korvel::sim::ModuleSimulator::Start({}, n <= silentPorts ? silent : korvel::sim::Faults{}));
    if (!modules.back())
      return false;
    devices[n] = modules.back()->DevicePath();
  }
  std::vector<double> times;
  std::vector<double> late;
  for (int run = 0; run < runs; ++run) {
    bool found = false;
    const Timing t = TimeOneScan(folder / "KORVEL_Tools.reg", devices, found);
    if (!found)
      return false;
    times.push_back(t.ms);
    late.push_back(t.latePausesMs);
  }
  const double floor = korvel::bench::ScanFloorMs(silentPorts);
  const double median = Median(times);
  const double best = *std::min_element(times.begin(), times.end());
  const double lateMs = Median(late);
  const double overhead = 100 * (median - floor) / floor;
  std::printf("%-6s %3d | %8.1f | %9.1f | %8.1f | %6.2f %% | %6.2f %% | %8.2f | %8.2f\n", where,
              silentPorts, floor, median, best, overhead, 100 * (best - floor) / floor, lateMs,
              median - floor - lateMs);
  goals.push_back({std::string("scan overhead, % (settings on ") + where + ", " +
                       std::to_string(silentPorts) + " silent)",
                   overhead, silentPorts > 0 ? kGoalSilentPercent : kGoalNoSilentPercent});
  return true;
}

// Whether `folder` lies on a memory file system (then it is no disk for the save's fsync).
bool OnTmpfs(const std::filesystem::path& folder) {
  struct statfs info {};
  return ::statfs(folder.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
}

bool RunFolder(const std::filesystem::path& base, const char* where, int runs,
               std::vector<PendingGoal>& goals) {
  TempFolder folder(base);
  if (folder.path().empty()) {
    std::printf("%-6s | cannot make a folder in %s\n", where, base.c_str());
    return false;
  }
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  for (const int silentPorts : {0, 1, 2, 4}) {
    if (!RunCase(folder.path(), where, silentPorts, runs, goals)) {
      std::printf("%-6s %3d | the module was not found\n", where, silentPorts);
      return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  // On a disk the scan's save of the port it found pays for its fsync; on tmpfs it does not.
  const std::filesystem::path disk = KORVEL_BENCH_DISK_DIR;
  const std::filesystem::path memory = "/dev/shm";
  constexpr int kRuns = 7;
  std::printf(
      "Scan Module through the core on a window that draws nothing, lock box checked, one module\n"
      "behind N silent ports; %d runs each. The settings file is in a new folder under\n"
      "  disk:  %s%s\n  tmpfs: %s%s\n\n"
      "floor = the pauses and windows the protocol prescribes, which no implementation avoids:\n"
      "  N x 2 silent attempts x (50 ms attempt pause + 9 ms send pauses + 250 ms reply window)\n"
      "  + \"S01\" and \"V01\" answered, each 50 + 9 ms, + \"G06\" 9 ms (sent with no pause);\n"
      "  replies on a pty take no line time, so an answered reply adds nothing.\n"
      "overhead = (median - floor) / floor. Of median - floor, late = pauses that woke later than\n"
      "asked (the system's timer); rest = everything else (the tool's work, the ends of reply\n"
      "windows on the millisecond counter, pty writes, the simulator's turnaround).\n\n",
      kRuns, disk.c_str(), OnTmpfs(disk) ? " (tmpfs here: no disk available)" : "", memory.c_str(),
      OnTmpfs(memory) ? "" : " (not tmpfs here)");
  std::printf(
      "where    N | floor ms | median ms |  best ms | overhead |  best    |  late ms |  rest ms\n");
  std::vector<PendingGoal> goals;
  const bool ok = RunFolder(disk, "disk", kRuns, goals) && RunFolder(memory, "tmpfs", kRuns, goals);
  std::printf("\n");
  // Goals are those of a settings file on a disk; the tmpfs rows show what the disk costs.
  for (const PendingGoal& goal : goals) {
    if (goal.measure.find("disk") != std::string::npos)
      korvel::bench::Goal(goal.measure, goal.value, "<=", goal.goal);
  }
  return ok ? 0 : 1;
}
