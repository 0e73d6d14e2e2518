// korvel-cli: the KORVEL V5 Tools operations from a shell. See korvel-cli --help.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/json.h"
#include "cli/run.h"
#include "cli/session.h"

namespace {

// Set by SIGINT and SIGTERM, read by the operations at their safe points. At file scope
// because a signal handler can reach nothing else.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
}

// Ctrl-C and SIGTERM stop every command between two transactions, never inside a frame,
// so the port gets its line state back and a settings save is never cut. SA_RESTART keeps
// the system calls under way (a save's writes) from failing halfway.
void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvel::cli;
  const ParsedArguments parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    const std::string message = parsed.error + " (see 'korvel-cli --help')";
    std::cerr << "korvel-cli: " << message << std::endl;
    // A script that asked for JSON gets its one object, as with every other failure.
    if (parsed.options.json) {
      std::cout << JsonObject()
                       .Text("command", CommandText(parsed.options.command))
                       .Bool("ok", false)
                       .Text("message", message)
                       .Text("error", parsed.error)
                       .Str()
                << std::endl;
    }
    return kExitUsage;
  }
  if (parsed.options.help) {
    std::cout << UsageText();
    return kExitOk;
  }
  if (parsed.options.version) {
    std::cout << "korvel-cli " << KORVEL_VERSION << std::endl;
    return kExitOk;
  }
  CatchInterrupts();
  return Run(parsed.options, std::cout, std::cerr, gInterrupted);
}
