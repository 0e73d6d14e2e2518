// korvel-module-sim as a process: prints its device, answers there, writes and
// clears its port-map entry, and ends cleanly on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/support/module_sim_tool_side.h"

// Runs the simulator program as a child process and checks what it shows from outside: the device
// path on its stdout, replies on that device, its port entry in a registry file and its exit
// status. SimProcess holds the child and the read end of its output pipe. Tests read the first
// line before anything else, since it carries the device path the later steps depend on.
extern char** environ;

namespace korvel::sim {
namespace {

using namespace std::chrono_literals;

// The simulator run as a child with its stdout on a pipe; killed if a test
// leaves it running.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    int out[2];
    // Close-on-exec keeps the child from holding extra pipe ends, while the dup2 copy on its
    // stdout stays open. The parent closes its write end too, so that ReadLine sees end of file
    // when the child exits.
    if (pipe2(out, O_CLOEXEC) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    std::string program = KORVEL_MODULE_SIM_PATH;
    argv.push_back(program.data());
    for (std::string& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    stdout_ = out[0];
  }
  ~SimProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    ::close(stdout_);
  }

  // Everything up to the first newline, or nullopt when none comes in time.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
    std::string line;
    pollfd p{stdout_, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && ::poll(&p, 1, 50) >= 0) {
      char c = 0;
      if ((p.revents & (POLLIN | POLLHUP)) == 0) {
        continue;
      }
      // Takes one byte at a time so that nothing after the newline is consumed. End of file before
      // a newline gives nullopt at once, without waiting for the deadline.
      if (::read(stdout_, &c, 1) != 1) {
        return std::nullopt;
      }
      if (c == '\n') {
        return line;
      }
      line += c;
    }
    return std::nullopt;
  }
  // Exit status after `signal` (0: none sent), or -1.
  int Stop(int signal) {
    if (signal != 0) {
      ::kill(pid_, signal);
    }
    return Wait();
  }

 private:
  int Wait() {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, 0);
    // Once the child is reaped, the system may reuse its pid; clearing it keeps the destructor
    // from signalling another process.
    pid_ = -1;
    // A child ended by a signal has no exit status and gives -1, so an expected 0 after SIGTERM
    // shows that the signal was handled.
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-sim-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern holds the created directory's path afterwards.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string PortEntry(const std::filesystem::path& file, const std::string& name) {
  Registry registry(file, RegistryAccess::Read);
  registry.SetRootKey(RootKey::LocalMachine);
  EXPECT_TRUE(registry.OpenKey("\\Software\\VORDA\\KORVEL_Tools\\Ports", false));
  return registry.ReadString(name).value();
}

TEST(ModuleSimProcessTest, PrintsItsDeviceAnswersThereAndEndsOnSigterm) {
  SimProcess sim({"--serial", "PROC0001"});
  const auto path = sim.ReadLine(5s);
  ASSERT_TRUE(path);
  testing::ToolSide tool(*path, "19200,e,8,1");
  ASSERT_TRUE(tool.ok());
  tool.Send(kModuleLead, "S01");
  const auto reply = tool.ReadReply(kModuleLead, 1s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(testing::FrameText(*reply).substr(4, 8), "PROC0001");
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

TEST(ModuleSimProcessTest, RegistersItsDeviceAndClearsItOnExit) {
  // Declared before the process, so the child is gone before the directory is removed.
  TempDir dir;
  const auto file = dir.path() / "KORVEL_Tools.reg";
  SimProcess sim({"--register", "COM7", "--unregister", "--registry-file", file.string()});
  const auto path = sim.ReadLine(5s);
  ASSERT_TRUE(path);
  EXPECT_EQ(PortEntry(file, "COM7"), *path);
  EXPECT_EQ(sim.Stop(SIGINT), 0);
  EXPECT_EQ(PortEntry(file, "COM7"), "");
}

TEST(ModuleSimProcessTest, HelpAndBadOptionsEndAtOnce) {
  SimProcess help({"--help"});
  EXPECT_EQ(help.ReadLine(5s).value_or("").rfind("Usage:", 0), 0u);
  EXPECT_EQ(help.Stop(0), 0);
  SimProcess bad({"--serial", "TOO-LONG-SERIAL"});
  EXPECT_FALSE(bad.ReadLine(5s));
  EXPECT_EQ(bad.Stop(0), 2);
}

}  // namespace
}  // namespace korvel::sim
