// korvel-cli: the KORVEL V5 Tools operations from a shell. See korvel-cli --help.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/failure.h"
#include "cli/run.h"
#include "cli/session.h"
#include "platform/console_text.h"
#include "platform/fds/standard_fds.h"
#include "platform/program_arguments.h"
#include "platform/stop_request.h"

namespace {

// The usage error in the form of every failure: a line on standard error and, with --json,
// one object on standard output.
int ReportUsageError(const korvel::cli::ParsedArguments& parsed) {
  using namespace korvel::cli;
  PrintFailure({.message = parsed.error + " (see 'korvel-cli --help')",
                .error = parsed.error,
                .asTyped = true},
               CommandText(parsed.options.command), parsed.options.json, std::cout, std::cerr);
  return kExitUsage;
}

// Ctrl-C, SIGTERM and a closed terminal stop every command between two transactions, never
// inside a frame, so the port gets its line state back and a settings save is never cut.
int RunCommandLine(const korvel::cli::ParsedArguments& parsed,
                   const volatile std::sig_atomic_t& interrupted) {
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
  return Run(parsed.options, std::cout, std::cerr, interrupted);
}

// The words after the program's name, each as the user typed it, in UTF-8.
korvel::cli::ParsedArguments ParseCommandLine(int argc, char** argv) {
  const std::optional<std::vector<std::string>> words = korvel::ProgramArguments(argc, argv);
  if (!words)
    return {.options = {}, .error = "the command line is not text this program can read"};
  return korvel::cli::ParseArguments(*words);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvel::cli;
  // First of all, so that a stop asked for at any moment is a stop, not a kill.
  const volatile std::sig_atomic_t& interrupted = korvel::CatchStopRequests();
  // Before anything is opened: a port must never land on a closed standard descriptor.
  if (!korvel::EnsureStandardDescriptors())
    return kExitFailed;
  // Module texts and the Chinese messages are UTF-8; the console shows them as such until
  // the end of main, after the last flush.
  const korvel::Utf8Console console;
  const int status = RunCommandLine(ParseCommandLine(argc, argv), interrupted);
  // A result nobody can read is no success: a full disk or a closed pipe fails the command.
  if (!std::cout.flush()) {
    const int cause = errno;
    std::cerr << "korvel-cli: the output could not be written (" << std::strerror(cause) << ")"
              << std::endl;
    return kExitFailed;
  }
  return status;
}
