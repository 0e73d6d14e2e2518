/*
 * Starts the command-line tool with posix_spawn in an environment of its own and gathers what it
 * prints and how it ends. The constructor makes two pipes and keeps their read ends; ReadSome
 * moves whatever arrives into result_, and both WaitForOutput and Finish are loops around it, so
 * text read by one is still there for the other. Finish reaps the child and sets pid_ to -1, after
 * which signals and the destructor leave that pid alone. The terminal variant uses no pipes and
 * polls for the exit instead.
 */
#include "tests/support/cli_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "tests/support/sanitizers.h"

extern char** environ;

namespace korvel::test {
namespace {

using namespace std::chrono_literals;

// Inherited values are filtered out before the new ones are added, because with a name listed
// twice it is up to the child which one counts. KORVEL_TRACE is dropped and not put back here.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& configHome) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("XDG_CONFIG_HOME=") && !text.starts_with("XDG_STATE_HOME=") &&
        !text.starts_with("KORVEL_TRACE="))
      environment.emplace_back(text);
  }
  environment.push_back("XDG_CONFIG_HOME=" + configHome.string());
  environment.push_back("XDG_STATE_HOME=" + CliStateHome(configHome).string());
  return environment;
}

// The pointers borrow the strings' own buffers, so `texts` must outlive the result and stay
// unchanged while it is in use. The closing null is the end mark posix_spawn needs for both argv
// and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child's descriptor `fd`: the pipe's end, nothing, or the file.
void AddStream(posix_spawn_file_actions_t& actions, const CliStream& stream, int pipeEnd, int fd) {
  // `closed` wins over `file`. The file is opened without O_CREAT or O_TRUNC, so it must exist
  // already and its old content is not cut. The dup2 copy loses the close-on-exec flag, which is
  // how the pipe's end survives into the child.
  if (stream.closed)
    posix_spawn_file_actions_addclose(&actions, fd);
  else if (!stream.file.empty())
    posix_spawn_file_actions_addopen(&actions, fd, stream.file.c_str(), O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, pipeEnd, fd);
}

}  // namespace

std::filesystem::path CliStateHome(const std::filesystem::path& configHome) {
  return configHome / "state";
}

std::filesystem::path CliJournalFile(const std::filesystem::path& configHome) {
  return CliStateHome(configHome) / "korvel-tools" / "journal.jsonl";
}

CliProcess::CliProcess(const std::vector<std::string>& arguments,
                       const std::filesystem::path& configHome, const CliStreams& streams,
                       const std::vector<std::string>& environment,
                       const std::vector<std::string>& launcher, const std::string& program) {
  int out[2];
  int err[2];
  // Close-on-exec keeps the original pipe ends out of the child, which is left with only the
  // descriptors set up by AddStream. On failure pid_ stays -1 and Finish returns the default
  // result with status -1.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  AddStream(actions, streams.out, out[1], STDOUT_FILENO);
  AddStream(actions, streams.err, err[1], STDERR_FILENO);
  // The launcher, when given, comes first in argv and is what gets spawned. posix_spawn does not
  // search PATH, so the first entry must be a path to the program.
  std::vector<std::string> argv = launcher;
  argv.push_back(program.empty() ? std::string(KORVEL_CLI_PATH) : program);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = ChildEnvironment(configHome);
  envp.insert(envp.end(), environment.begin(), environment.end());
  started_ = std::chrono::steady_clock::now();
  if (posix_spawn(&pid_, argv.front().c_str(), &actions, nullptr, Pointers(argv).data(),
                  Pointers(envp).data()) != 0)
    pid_ = -1;
  // The parent's write ends must be closed as well: while one is open, the read ends never report
  // their end and Finish would run until its timeout.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

CliProcess::~CliProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(out_);
  ::close(err_);
}

bool CliProcess::ReadSome(std::chrono::milliseconds wait) {
  // poll skips a negative descriptor and leaves its revents at 0, so one pipe can be finished
  // while the other is still read.
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (out_ < 0 && err_ < 0)
    return false;
  // A wait without data, or one broken off by a signal, counts as not ended; the callers watch
  // their own deadline.
  if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0)
    return true;
  int* ends[2] = {&out_, &err_};
  std::string* texts[2] = {&result_.out, &result_.err};
  for (int i = 0; i < 2; ++i) {
    // POLLHUP alone must be handled too: it is how a pipe without writers shows its end, and the
    // read then returns 0, which closes this side.
    if ((fds[i].revents & (POLLIN | POLLHUP)) == 0)
      continue;
    char buffer[4096];
    const ssize_t got = ::read(*ends[i], buffer, sizeof buffer);
    if (got > 0) {
      texts[i]->append(buffer, static_cast<std::size_t>(got));
    } else {
      ::close(*ends[i]);
      *ends[i] = -1;
    }
  }
  return true;
}

bool CliProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout,
                               int times) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Counts without overlap and stops at `times`: "aa" is found twice in "aaaa". The whole output
  // is searched again each time, so text split over two reads is found.
  auto found = [&] {
    int seen = 0;
    for (std::size_t at = result_.out.find(text); at != std::string::npos && seen < times;
         at = result_.out.find(text, at + text.size()))
      ++seen;
    return seen == times;
  };
  while (!found()) {
    if (std::chrono::steady_clock::now() >= deadline || !ReadSome(50ms))
      return false;
  }
  return true;
}

// With the read end gone, the child's next write to the pipe raises SIGPIPE or fails with EPIPE.
// The -1 makes ReadSome skip this side.
void CliProcess::CloseOutput() {
  ::close(out_);
  out_ = -1;
}

void CliProcess::Signal(int signal) const {
  if (pid_ > 0)
    ::kill(pid_, signal);
}

std::optional<std::size_t> CliProcess::ResidentBytes() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  // An exited child that is not yet reaped still has a status file, but without a VmRSS line, so
  // the result is empty then as well. "5432 kB" gives 5432 * 1024 = 5562368 bytes.
  for (std::string line; pid_ > 0 && std::getline(status, line);) {
    if (line.starts_with("VmRSS:"))
      return std::stoul(line.substr(6)) * 1024;  // "VmRSS:	    5432 kB"
  }
  return std::nullopt;
}

CliResult CliProcess::Finish(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Reading goes on while waiting, as a child that fills a pipe nobody empties would block and
  // never exit.
  while (std::chrono::steady_clock::now() < deadline && ReadSome(50ms)) {
  }
  if (pid_ <= 0)
    return result_;
  int status = 0;
  // Killing at the deadline keeps the waitpid below from blocking on a child that runs on. Death
  // by signal is then reported as status -1.
  if (std::chrono::steady_clock::now() >= deadline)
    ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  // Once reaped, the pid may be given to another process, so neither Signal nor the destructor may
  // use it again.
  pid_ = -1;
  result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result_.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started_);
  return result_;
}

int RunCliOnTerminal(const std::vector<std::string>& arguments,
                     const std::filesystem::path& configHome, const std::string& terminal,
                     std::chrono::milliseconds timeout) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session leader without a terminal: the first terminal it opens becomes its own.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The terminal is opened once as standard input, then copied to the other two; the copies must
  // follow the open.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  std::vector<std::string> argv = arguments;
  argv.insert(argv.begin(), KORVEL_CLI_PATH);
  std::vector<std::string> envp = ChildEnvironment(configHome);
  pid_t pid = -1;
  if (posix_spawn(&pid, KORVEL_CLI_PATH, &actions, &attributes, Pointers(argv).data(),
                  Pointers(envp).data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (pid <= 0)
    return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // waitpid returns 0 while the child runs. The output goes to the terminal and is not read here,
  // so the caller must drain the pty's other side if the child writes much.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CliResult RunCli(const std::vector<std::string>& arguments, const std::filesystem::path& configHome,
                 const CliStreams& streams, const std::vector<std::string>& environment) {
  CliProcess process(arguments, configHome, streams, environment);
  return process.Finish(60s);
}

bool CliMemoryMeasurable() {
  return !kAddressSanitizer || ::access(KORVEL_PLAIN_CLI_PATH, X_OK) == 0;
}

CliResult RunCliMeasured(const std::vector<std::string>& arguments,
                         const std::filesystem::path& configHome, const CliStreams& streams) {
  // The launcher gets the report's path as its argument, followed by the tool's command line. The
  // file is read only after Finish; if it is missing, peakKiB stays 0.
  const std::filesystem::path report = configHome / "peak-rss";
  CliProcess process(arguments, configHome, streams, {}, {KORVEL_PEAK_RSS_PATH, report.string()},
                     kAddressSanitizer ? KORVEL_PLAIN_CLI_PATH : "");
  CliResult result = process.Finish(60s);
  std::ifstream(report) >> result.peakKiB;
  return result;
}

}  // namespace korvel::test
