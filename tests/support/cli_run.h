// korvel-cli run as a child process with its own settings folder: its output and
// exit status, and a way to signal it while it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel::test {

struct CliResult {
  int status = -1;  // exit status; -1 when killed by a signal or not started
  std::string out;
  std::string err;
  std::chrono::milliseconds took{0};
  long peakKiB = 0;  // RunCliMeasured: korvel-cli's largest resident set, in KiB
};

// Where the child's standard output or error goes: captured for the result (the default),
// closed, or written to `file`.
struct CliStream {
  bool closed = false;
  std::string file;
};
struct CliStreams {
  CliStream out;
  CliStream err;
};

// The state folder of a korvel-cli run with `configHome`: XDG_STATE_HOME, below the same
// folder, so no run writes the user's own journal; and the journal file in it.
std::filesystem::path CliStateHome(const std::filesystem::path& configHome);
std::filesystem::path CliJournalFile(const std::filesystem::path& configHome);

class CliProcess {
 public:
  // Starts korvel-cli with `arguments`, XDG_CONFIG_HOME=`configHome`, XDG_STATE_HOME below it
  // (CliStateHome), no KORVEL_TRACE and the "NAME=value" entries of `environment` besides;
  // through `launcher` (a program and its arguments that start korvel-cli's command line)
  // when one is given; `program` is another korvel-cli than this build's, when given.
  CliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& configHome,
             const CliStreams& streams = {}, const std::vector<std::string>& environment = {},
             const std::vector<std::string>& launcher = {}, const std::string& program = {});
  ~CliProcess();  // kills a child still running
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Reads output until standard output holds `text` (`times` times); false when it ended or
  // the time ran out.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, int times = 1);
  void Signal(int signal) const;
  // The child's resident memory now (VmRSS); nothing once it has ended.
  std::optional<std::size_t> ResidentBytes() const;
  // Stops reading the child's standard output, as a reader that went away (`| head -1`).
  void CloseOutput();
  // Reads everything until the child exits (killed after `timeout`).
  CliResult Finish(std::chrono::milliseconds timeout);

 private:
  // Reads what is there within `wait`; false once both pipes are at their end.
  bool ReadSome(std::chrono::milliseconds wait);

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  CliResult result_;
  std::chrono::steady_clock::time_point started_;
};

// Runs korvel-cli as the leader of a session of its own whose controlling terminal is
// `terminal` (a pty's slave, also its standard input, output and error), as from a user's
// shell; its exit status, or -1 when it did not end within `timeout`.
int RunCliOnTerminal(const std::vector<std::string>& arguments,
                     const std::filesystem::path& configHome, const std::string& terminal,
                     std::chrono::milliseconds timeout);

// Runs korvel-cli to its end.
CliResult RunCli(const std::vector<std::string>& arguments, const std::filesystem::path& configHome,
                 const CliStreams& streams = {}, const std::vector<std::string>& environment = {});
// Whether RunCliMeasured measures a korvel-cli whose resident size is its own: under
// AddressSanitizer, whose allocator keeps freed memory and shadows every byte, only when the
// build was given a korvel-cli built without it (KORVEL_PLAIN_CLI; test.sh gives build/'s).
bool CliMemoryMeasurable();
// The same, with its largest resident set measured (CliResult::peakKiB): under
// AddressSanitizer that of the korvel-cli built without it.
CliResult RunCliMeasured(const std::vector<std::string>& arguments,
                         const std::filesystem::path& configHome, const CliStreams& streams = {});

}  // namespace korvel::test
