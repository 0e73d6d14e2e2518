// Link timing against the simulated module on a pty: answered and silent
// transactions, and the CPU the 1 ms polling costs while a line is silent.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "link/link_timing.h"
#include "link/module_link.h"
#include "platform/clock.h"
#include "platform/port_map.h"
#include "tools/module_sim/module_simulator.h"

namespace {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

class OnePortMap final : public korvel::PortMap {
 public:
  explicit OnePortMap(std::string path) : path_(std::move(path)) {}
  std::string DevicePath(std::int32_t n) const override { return n == 1 ? path_ : ""; }

 private:
  std::string path_;
};

double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Times `count` transactions of "S01"; gives each one's milliseconds, -1 for a false result.
std::vector<double> TimeTransactions(korvel::ModuleLink& link, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const auto start = Steady::now();
    const bool ok = link.ModuleTransact("S01");
    times.push_back(ok ? Ms(Steady::now() - start).count() : -1);
  }
  return times;
}

int Failures(const std::vector<double>& times) {
  return static_cast<int>(std::count(times.begin(), times.end(), -1.0));
}

}  // namespace

int main() {
  auto module = korvel::sim::ModuleSimulator::Start();
  if (!module) {
    std::fprintf(stderr, "no simulator: cannot get a pseudo-terminal\n");
    return 1;
  }
  OnePortMap map(module->DevicePath());
  const auto backend = korvel::MakeSerialPortBackend(map);
  const auto clock = korvel::MakeSystemClock();
  korvel::ModuleLink link(*backend, *clock, korvel::Trace(false));
  if (!link.OpenCommPort(1, "19200,e,8,1")) {
    std::fprintf(stderr, "cannot open %s\n", module->DevicePath().c_str());
    return 1;
  }

  TimeTransactions(link, 5);  // warm-up
  const auto answered = TimeTransactions(link, 200);
  std::vector<double> ok;
  std::copy_if(answered.begin(), answered.end(), std::back_inserter(ok),
               [](double t) { return t >= 0; });
  const double sendPauses =
      (4 * korvel::timing::kSendBytePause + korvel::timing::kSendBlockPause).count();

  korvel::sim::Faults silent;
  silent.silent = true;
  module->SetFaults(silent);
  const double cpuBefore = ThreadCpuMs();
  const auto wallBefore = Steady::now();
  std::vector<double> silentTimes;
  for (int i = 0; i < 8; ++i) {
    const auto start = Steady::now();
    link.ModuleTransact("S01");
    silentTimes.push_back(Ms(Steady::now() - start).count());
  }
  const double cpuShare = (ThreadCpuMs() - cpuBefore) / Ms(Steady::now() - wallBefore).count();
  link.CloseCommPort();

  const double median = ok.empty() ? -1 : Median(ok);
  std::printf("%-44s %10s %10s\n", "measure", "value", "target");
  std::printf("%-44s %7.2f ms %10s\n", "answered S01, median of 200", median, "");
  std::printf("%-44s %7.2f ms %7s ms\n", "  overhead over the 9 ms of send pauses",
              median - sendPauses, "< 2");
  std::printf("%-44s %7d\n", "  answered S01 that gave false", Failures(answered));
  std::printf("%-44s %7.2f ms %7s ms\n", "silent transaction, median of 8", Median(silentTimes),
              "< 262");
  std::printf("%-44s %7.2f %% %8s %%\n", "CPU of one core while silent", cpuShare * 100, "< 3");
  return 0;
}
