// Link timing against the simulated module on a pty: answered and silent transactions,
// the CPU a silent line costs, and the same exchange made by pyserial on the same pty.
// With --rfc2217 the same behind ser2net on loopback, through the tool's RFC 2217 client and
// pyserial's own (serial_for_url("rfc2217://...")).
// Prints each figure beside its goal; lines starting "GOAL" are collected by run_all.sh.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/goal_line.h"
#include "link/frame.h"
#include "link/link_timing.h"
#include "link/module_link.h"
#include "platform/clock.h"
#include "platform/port_map.h"
#include "tests/support/device_server.h"
#include "tests/support/program_parts.h"
#include "tools/module_sim/module_simulator.h"

namespace {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kAnswered = 200;
constexpr int kSilent = 8;
constexpr double kCpuGoalPercent = 0.5;
constexpr double kPeerMarginMs = 0.2;
constexpr double kSilentShortestMs = 250;
constexpr double kSilentLongestMs = 262;

class OnePortMap final : public korvel::PortMap {
 public:
  explicit OnePortMap(std::string path) : path_(std::move(path)) {}
  std::string DevicePath(std::int32_t n) const override { return n == 1 ? path_ : ""; }

 private:
  std::string path_;
};

// This thread only: the simulator's thread in the same process plays the module.
double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
  if (values.empty())
    return NAN;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds of each of `count` transactions of "S01" that gave true.
std::vector<double> AnsweredTimes(korvel::ModuleLink& link, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const auto start = Steady::now();
    if (link.ModuleTransact("S01"))
      times.push_back(Ms(Steady::now() - start).count());
  }
  return times;
}

struct SilentRun {
  double medianMs = 0;
  double cpuPercent = 0;  // of one core, the link's thread
};

SilentRun TimeSilent(korvel::ModuleLink& link, int count) {
  std::vector<double> times;
  const double cpuBefore = ThreadCpuMs();
  const auto wallBefore = Steady::now();
  for (int i = 0; i < count; ++i) {
    const auto start = Steady::now();
    link.ModuleTransact("S01");
    times.push_back(Ms(Steady::now() - start).count());
  }
  const double wall = Ms(Steady::now() - wallBefore).count();
  return {Median(times), 100 * (ThreadCpuMs() - cpuBefore) / wall};
}

// The peer's figure from bench/pyserial_exchange.py, or NaN when it cannot run.
double Pyserial(const std::string& device, const char* mode, int count) {
  std::string hex;
  for (const std::uint8_t byte : korvel::BuildFrame(korvel::kModuleLead, "S01")) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    hex += two;
  }
  const std::string command = std::string("/usr/bin/python3 '") + KORVEL_PYSERIAL_SCRIPT + "' '" +
                              device + "' " + hex + " " + mode + " " + std::to_string(count) + "";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return NAN;
  double value = NAN;
  if (std::fscanf(pipe, "%lf", &value) != 1)
    value = NAN;
  return ::pclose(pipe) == 0 ? value : NAN;
}

struct Figures {
  std::string where;  // "" on the pty, else what stands between the tool and the pty
  double answeredMs;
  int answeredFalse;
  double peerAnsweredMs;
  SilentRun silent;
  double peerCpuPercent;
};

void Report(const Figures& f) {
  const double sendPauses =
      (4 * korvel::timing::kSendBytePause + korvel::timing::kSendBlockPause).count();
  std::printf("Link %s to the simulated module (no window: the link waits in the port).\n",
              f.where.empty() ? "on a pty" : "through ser2net's RFC 2217 port on loopback");
  std::printf(
      "Answered: \"S01\" and its 15-byte reply, median of %d;\n"
      "overhead = median - %.0f ms of send pauses (4 x 1 ms after single bytes, 5 ms after the "
      "command block).\n"
      "Peer: the same exchange with pyserial (python3-serial) on the same port.\n\n",
      kAnswered, sendPauses);
  std::printf("%-46s %10s\n", "measure", "value");
  std::printf("%-46s %7.2f ms\n", "answered S01, median", f.answeredMs);
  std::printf("%-46s %7d\n", "answered S01 that gave false", f.answeredFalse);
  std::printf("%-46s %7.2f ms\n", "pyserial answered S01, median", f.peerAnsweredMs);
  std::printf("%-46s %7.2f\n", "ratio tool / pyserial", f.answeredMs / f.peerAnsweredMs);
  std::printf("%-46s %7.2f ms\n", "silent transaction, median of 8", f.silent.medianMs);
  std::printf("%-46s %7.2f %%\n", "CPU of one core while silent", f.silent.cpuPercent);
  std::printf("%-46s %7.2f %%\n\n", "pyserial CPU while silent", f.peerCpuPercent);

  const double overhead = f.answeredMs - sendPauses;
  const double peerOverhead = f.peerAnsweredMs - sendPauses;
  korvel::bench::Goal(f.where + "answered overhead, ms (vs pyserial's + 0.2)", overhead,
                      "<=", peerOverhead + kPeerMarginMs);
  korvel::bench::Goal(f.where + "CPU while silent, % of a core", f.silent.cpuPercent,
                      "<=", kCpuGoalPercent);
  korvel::bench::Goal(f.where + "silent transaction, ms", f.silent.medianMs,
                      ">=", kSilentShortestMs);
  korvel::bench::Goal(f.where + "silent transaction, ms", f.silent.medianMs,
                      "<=", kSilentLongestMs);
}

}  // namespace

int main(int argc, char** argv) {
  const bool rfc2217 = argc > 1 && std::string(argv[1]) == "--rfc2217";
  // ser2net cannot pass even parity to a pty (it sets no INPCK), so behind it the line has none.
  const char* setting = rfc2217 ? "19200,n,8,1" : "19200,e,8,1";
  korvel::sim::ModuleContent content;
  content.setting = setting;
  auto module = korvel::sim::ModuleSimulator::Start(content);
  if (!module) {
    std::fprintf(stderr, "no simulator: cannot get a pseudo-terminal\n");
    return 1;
  }
  std::string device = module->DevicePath();
  const korvel::test::TempDir folder;
  std::unique_ptr<korvel::test::DeviceServer> server;
  if (rfc2217) {
    std::string why;
    server = korvel::test::DeviceServer::Start(device, "19200n81", folder.path(), why);
    if (!server) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    device = server->Rfc2217Address();
  }
  OnePortMap map(device);
  const auto backend = korvel::MakeSerialPortBackend();
  const auto clock = korvel::MakeSystemClock();
  korvel::ModuleLink link(*backend, map, *clock, korvel::Trace(false));
  if (!link.OpenCommPort(1, setting)) {
    std::fprintf(stderr, "cannot open %s\n", device.c_str());
    return 1;
  }
  AnsweredTimes(link, 5);  // warm-up
  const auto answered = AnsweredTimes(link, kAnswered);
  link.CloseCommPort();
  const double peerAnswered = Pyserial(device, "answered", kAnswered);

  korvel::sim::Faults silent;
  silent.silent = true;
  module->SetFaults(silent);
  link.OpenCommPort(1, setting);
  const SilentRun silentRun = TimeSilent(link, kSilent);
  link.CloseCommPort();
  const double peerCpu = Pyserial(device, "silent", kSilent);

  Report({rfc2217 ? "rfc2217 via ser2net: " : "", Median(answered),
          kAnswered - static_cast<int>(answered.size()), peerAnswered, silentRun, peerCpu});
  return 0;
}
