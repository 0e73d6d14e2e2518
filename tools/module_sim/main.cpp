// korvel-module-sim: a simulated module on a pseudo-terminal, for trying the
// tool without hardware.
#include <pthread.h>
#include <signal.h>

#include <iostream>

#include "platform/fds/standard_fds.h"
#include "platform/registry.h"
#include "tools/module_sim/cli_options.h"
#include "tools/module_sim/module_simulator.h"
#include "tools/module_sim/registration.h"

namespace {

using korvel::sim::CliOptions;

// Blocked before the simulator's thread starts, so only sigwait sees them.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

bool UpdatePortMap(const CliOptions& options, const std::string& devicePath) {
  const auto file = options.registryFile.value_or(korvel::DefaultRegistryFile());
  const auto written = korvel::sim::WritePortEntry(file, *options.registerAs, devicePath);
  if (!written) {
    std::cerr << "korvel-module-sim: " << written.error().problem << '\n';
  }
  return written.has_value();
}

int Run(const CliOptions& options) {
  const sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::string error;
  auto simulator = korvel::sim::ModuleSimulator::Start(options.content, options.faults, error);
  if (!simulator) {
    std::cerr << "korvel-module-sim: " << error << '\n';
    return 1;
  }
  if (options.registerAs && !UpdatePortMap(options, simulator->DevicePath())) {
    return 1;
  }
  std::cout << simulator->DevicePath() << std::endl;
  int signal = 0;
  sigwait(&signals, &signal);
  if (options.unregister && !UpdatePortMap(options, "")) {
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the pty is opened: it must never land on a closed standard descriptor.
  if (!korvel::EnsureStandardDescriptors())
    return 1;
  std::string error;
  const auto options =
      korvel::sim::ParseCli(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "korvel-module-sim: " << error << "\nTry --help.\n";
    return 2;
  }
  if (options->help) {
    std::cout << korvel::sim::CliUsage();
    return 0;
  }
  return Run(*options);
}
