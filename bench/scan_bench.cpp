// Scan Module through the core, as a window's click runs it, against one simulated module
// behind N silent ports, and its overhead over the protocol's own floor: the attempt pauses,
// the send pauses and the reply windows that no implementation can avoid.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/operation_timing.h"
#include "core/operations.h"
#include "core/program.h"
#include "link/link_timing.h"
#include "tests/module_ports.h"

namespace {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// One byte, the command block, two check characters and CR, each with its pause.
constexpr double kSendMs =
    (4 * korvel::timing::kSendBytePause + korvel::timing::kSendBlockPause).count();
constexpr double kAttemptMs = korvel::timing::kAttemptPause.count() + kSendMs;
constexpr double kSilentAttemptMs = kAttemptMs + korvel::timing::kReplyWindow.count();

// N silent ports tried twice each in the locked sweep, then "S01" and "V01" answered at
// once after their pause, and "G06" with no pause. Replies on a pty take no line time.
double FloorMs(int silentPorts) {
  return 2 * silentPorts * kSilentAttemptMs + 2 * kAttemptMs + kSendMs;
}

// The outcome tone would add its 300 ms to every run; this one returns at once.
class InstantTone final : public korvel::Tone {
 public:
  void Beep(korvel::ToneFrequency, korvel::ToneDuration) override {}
};

// The machine's clock, adding up how much longer than asked its pauses took.
class LatePauseClock final : public korvel::Clock {
 public:
  explicit LatePauseClock(double& lateMs) : lateMs_(lateMs) {}
  void Sleep(std::uint32_t milliseconds) override {
    const auto start = Steady::now();
    real_->Sleep(milliseconds);
    lateMs_ += Ms(Steady::now() - start).count() - milliseconds;
  }
  std::uint32_t timeGetTime() override { return real_->timeGetTime(); }

 private:
  double& lateMs_;
  std::unique_ptr<korvel::Clock> real_ = korvel::MakeSystemClock();
};

// A window that draws nothing: what is measured is the tool's own work on the line.
class HeadlessView final : public korvel::ModuleView {
 public:
  void ShowText(korvel::InfoPanel, const std::string&) override {}
  std::int32_t ListIndex() const override { return index_; }
  void SetListIndex(std::int32_t index) override { index_ = index; }
  bool LockChecked() const override { return true; }
  void SetBusy(std::uint8_t) override {}
  void SetWindowEnabled(bool) override {}
  void SetCursor(korvel::ScreenCursor) override {}
  void ShowLamp(korvel::Outcome) override {}
  void SetCardFlash(bool) override {}
  void SetReadCardCaption(const std::string&) override {}
  void SetOtherControlsEnabled(bool) override {}
  bool OtherControlsEnabled() const override { return true; }
  void ProcessMessages() override {}
  void ShowError(const std::string& message) override {
    std::fprintf(stderr, "%s\n", message.c_str());
  }

 private:
  std::int32_t index_ = 5;
};

struct Timing {
  double ms = 0;
  double latePausesMs = 0;
};

class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& base) {
    std::string pattern = (base / "korvel-scan-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One full Scan Module, from a file that remembers no port.
Timing TimeOneScan(const std::filesystem::path& file,
                   const std::map<std::int32_t, std::string>& devices, bool& found) {
  korvel::test::WriteRegistryFile(file, devices, std::nullopt);
  Timing timing;
  korvel::ProgramParts parts;
  parts.registryFile = file;
  parts.tone = std::make_unique<InstantTone>();
  parts.trace = korvel::Trace(false);
  parts.clock = std::make_unique<LatePauseClock>(timing.latePausesMs);
  korvel::Program program(std::move(parts));
  HeadlessView view;
  timing.latePausesMs = 0;
  const auto start = Steady::now();
  korvel::ScanModule(program, view);
  timing.ms = Ms(Steady::now() - start).count();
  found = program.ModuleReady;
  return timing;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool RunCase(const std::filesystem::path& folder, int silentPorts, int runs) {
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
  const double floor = FloorMs(silentPorts);
  const double median = Median(times);
  const double best = *std::min_element(times.begin(), times.end());
  const double lateMs = Median(late);
  std::printf("%3d     | %8.1f | %9.1f | %8.1f | %6.2f %% | %6.2f %% | %8.2f | %8.2f\n",
              silentPorts, floor, median, best, 100 * (median - floor) / floor,
              100 * (best - floor) / floor, lateMs, median - floor - lateMs);
  return true;
}

}  // namespace

int main() {
  // The registry file on a memory file system where there is one, so a disk's sync time
  // does not count as the tool's own (the scan saves the port it found).
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? "/dev/shm"
                                         : std::filesystem::temp_directory_path();
  TempFolder folder(base);
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  constexpr int kRuns = 7;

  std::printf(
      "Scan Module through the core, lock box checked, one module behind N silent ports.\n"
      "%d runs each; registry file in %s.\n"
      "floor: attempt pauses, send pauses and reply windows. Of the overhead (median - floor),\n"
      "late: pauses that woke later than asked (the system's timer), rest: everything else\n"
      "(the tool's own work, pty writes, the simulator's turnaround).\n\n",
      kRuns, base.c_str());
  std::printf(
      "N silent| floor ms | median ms |  best ms | overhead |  best    |  late ms |  rest ms\n");
  for (const int silentPorts : {0, 1, 2, 4}) {
    if (!RunCase(folder.path(), silentPorts, kRuns)) {
      std::printf("%3d     | the module was not found\n", silentPorts);
      return 1;
    }
  }
  return 0;
}
