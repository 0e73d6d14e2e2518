// korvel-cli read-cards, as a process, against device servers that never stop misbehaving
// after the first card (played on loopback by the tests' scripted server): a subnegotiation
// that never closes, a stream without end, 0xFF without end. Its resident memory is read
// every second; once the loop runs it must stay flat however long the server goes on.
// Lines starting "GOAL" go to run_all.sh's table.
//   hostile_server_bench [SECONDS]    (60 by default, for each server)
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/goal_line.h"
#include "tests/support/cli_run.h"
#include "tests/support/device_server.h"
#include "tests/support/program_parts.h"

namespace {

using namespace std::chrono_literals;
using korvel::test::ServerScript;

// The loop's memory once it runs; what the first seconds take (buffers, the first reads) is
// not growth.
constexpr auto kSettle = 2s;
// Growth allowed over the whole run: page-rounding and the allocator's own slack, far below
// what a byte kept per byte sent makes of a second.
constexpr double kGoalGrowthKiB = 1024;

struct Run {
  const char* name;
  ServerScript::Then then;
  bool rfc2217;
};

// The growth in KiB from the settled loop to the end; NaN when it could not be read.
double GrowthKiB(const Run& run, int seconds) {
  korvel::sim::ModuleContent content;
  content.setting = "19200,n,8,1";
  content.card = "0A1B2C3D";
  korvel::test::ScriptedServer server(
      ServerScript{.rfc2217 = run.rfc2217, .module = content, .then = run.then});
  const korvel::test::TempDir home;
  korvel::test::CliProcess cli(
      {"read-cards", "--device", server.Address(), "--setting", content.setting}, home.path());
  if (!server.WaitForTrouble(10s))
    return std::nan("");
  std::this_thread::sleep_for(kSettle);
  const std::optional<std::size_t> first = cli.ResidentBytes();
  std::size_t peak = first.value_or(0);
  for (int second = 0; second < seconds; ++second) {
    std::this_thread::sleep_for(1s);
    peak = std::max(peak, cli.ResidentBytes().value_or(0));
  }
  cli.Signal(SIGINT);
  const int status = cli.Finish(10s).status;
  if (!first || status != 130)
    return std::nan("");
  const double growth = (static_cast<double>(peak) - static_cast<double>(*first)) / 1024;
  std::printf("%-28s | %9zu | %9zu | %9.1f\n", run.name, *first / 1024, peak / 1024, growth);
  return growth;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  std::printf(
      "korvel-cli read-cards against a device server that misbehaves after the first card,\n"
      "%d s each; resident memory of the settled loop and its peak, in KiB.\n\n"
      "server                       | start KiB |  peak KiB | growth KiB\n",
      seconds);
  const std::vector<Run> runs = {{"unclosed subnegotiation", ServerScript::Then::UnclosedSub, true},
                                 {"stream over RFC 2217", ServerScript::Then::Stream, true},
                                 {"0xFF over raw TCP", ServerScript::Then::StreamFF, false}};
  for (const Run& run : runs) {
    korvel::bench::Goal(std::string("read-cards memory growth, ") + run.name + ", KiB",
                        GrowthKiB(run, seconds), "<=", kGoalGrowthKiB);
  }
  return 0;
}
