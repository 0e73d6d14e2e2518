// korvel-cli: the KORVEL V5 Tools operations from a shell. See korvel-cli --help.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/run.h"
#include "cli/session.h"
#include "core/json.h"
#include "platform/fds/standard_fds.h"

namespace {

// Set by SIGINT, SIGTERM and SIGHUP, read by the operations at their safe points. At file
// scope because a signal handler can reach nothing else.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
}

// Ctrl-C, SIGTERM and a closed terminal (SIGHUP) stop every command between two
// transactions, never inside a frame, so the port gets its line state back and a settings
// save is never cut. SA_RESTART keeps the system calls under way (a save's writes) from
// failing halfway. A reader of the output that went away (SIGPIPE) does not kill the
// process either: the failed write ends the command with status 1.
void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// The usage error in the form of every failure: a line on standard error and, with --json,
// one object on standard output.
int ReportUsageError(const korvel::cli::ParsedArguments& parsed) {
  using namespace korvel::cli;
  const std::string message = parsed.error + " (see 'korvel-cli --help')";
  std::cerr << "korvel-cli: " << message << std::endl;
  if (parsed.options.json) {
    std::cout << korvel::JsonObject()
                     .Text("command", CommandText(parsed.options.command))
                     .Bool("ok", false)
                     .Text("message", message)
                     .Text("error", parsed.error)
                     .Str()
              << std::endl;
  }
  return kExitUsage;
}

int RunCommandLine(const korvel::cli::ParsedArguments& parsed) {
  using namespace korvel::cli;
  if (!parsed.error.empty())
    return ReportUsageError(parsed);
  if (parsed.options.help) {
    std::cout << UsageText();
    return kExitOk;
  }
  if (parsed.options.version) {
    std::cout << "korvel-cli " << KORVEL_VERSION << std::endl;
    return kExitOk;
  }
  return Run(parsed.options, std::cout, std::cerr, gInterrupted);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvel::cli;
  // First of all, so that a stop asked for at any moment is a stop, not a kill.
  CatchInterrupts();
  // Before anything is opened: a port must never land on a closed standard descriptor.
  if (!korvel::EnsureStandardDescriptors())
    return kExitFailed;
  const int status =
      RunCommandLine(ParseArguments(std::vector<std::string>(argv + 1, argv + argc)));
  // A result nobody can read is no success: a full disk or a closed pipe fails the command.
  if (!std::cout.flush()) {
    const int cause = errno;
    std::cerr << "korvel-cli: the output could not be written (" << std::strerror(cause) << ")"
              << std::endl;
    return kExitFailed;
  }
  return status;
}
