// Ports the tool may not have: held by another program, closed to the user by the
// device's mode, or not a terminal at all. The tool runs in a process of its own with
// KORVEL_TRACE=1, passes over such a port to the module behind it without sending it a
// byte, and names the device with the system's reason on stderr.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/probe_output.h"
#include "tests/registry_test_support.h"
#include "tests/support/module_ports.h"

extern char** environ;

namespace korvel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kCard[] = "0A1B2C3D";
constexpr std::chrono::seconds kProbeLimit{90};

// What the other program does to keep the port to itself.
enum class Hold { Nothing, Flock, ExclusiveMode };

// Another program that holds a device until it is destroyed.
class PortHolder {
 public:
  PortHolder(const std::string& device, Hold hold) {
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
      return;
    // Only async-signal-safe calls in the child: the test process has threads.
    child_ = testing::StartChild([&] {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (fd < 0 || (hold == Hold::Flock && ::flock(fd, LOCK_EX | LOCK_NB) != 0) ||
          (hold == Hold::ExclusiveMode && ::ioctl(fd, TIOCEXCL) != 0))
        return 1;
      char byte = 1;
      if (::write(ready[1], &byte, 1) != 1)
        return 2;
      [[maybe_unused]] const ssize_t got = ::read(release[0], &byte, 1);  // 0 at release
      return 0;
    });
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    pollfd pfd{ready[0], POLLIN, 0};
    char byte = 0;
    holding_ = ::poll(&pfd, 1, 5000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~PortHolder() {
    ::close(release_);
    testing::WaitChild(child_);
  }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

  bool holding() const { return holding_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

struct ProbeRun {
  int exitCode = -1;  // -1: killed or ended by a signal
  std::string out;
  std::string err;
};

// The exit code of `child`, killing it when it outlives `limit`.
int WaitChildFor(pid_t child, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The environment of this process with `overrides` in place of its own values.
std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!overrides.contains(text.substr(0, text.find('='))))
      env.push_back(text);
  }
  for (const auto& [name, value] : overrides)
    env.push_back(name + "=" + value);
  return env;
}

// The real window, started as the tool starts, clicking Scan Module and Read Card; as
// "nobody" when `unprivileged`, so device modes bind it.
ProbeRun RunProbe(const fs::path& configHome, bool unprivileged, const fs::path& outputDir) {
  const fs::path outFile = outputDir / "stdout";
  const fs::path errFile = outputDir / "stderr";
  const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Built before the fork: the child only switches user, redirects and execs.
  std::vector<std::string> env = Environment({{"KORVEL_TRACE", "1"},
                                              {"QT_QPA_PLATFORM", "offscreen"},
                                              {"XDG_CONFIG_HOME", configHome.string()}});
  std::vector<char*> envp;
  for (std::string& entry : env)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string probe = KORVEL_PROBE_PATH;
  char* argv[] = {probe.data(), nullptr};
  const pid_t child = testing::StartChild([&] {
    if (unprivileged && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      return testing::kCannotDropPrivileges;
    if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
      return 126;
    ::execve(argv[0], argv, envp.data());
    return 127;
  });
  ::close(out);
  ::close(err);
  ProbeRun run;
  run.exitCode = WaitChildFor(child, kProbeLimit);
  run.out = test::FileBytes(outFile);
  run.err = test::FileBytes(errFile);
  return run;
}

enum class Device { Module, RegularFile };

struct RefusalCase {
  const char* name;
  Device device;      // what COM1 names
  Hold hold;          // what another program does with it meanwhile
  bool unprivileged;  // the tool runs as "nobody"
  mode_t mode;        // of COM1's device node
  const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedPort : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedPort, IsPassedOverWithItsReasonAndTheScanFindsTheModuleBehind) {
  const RefusalCase& c = GetParam();
  if (c.unprivileged && ::geteuid() != 0)
    GTEST_SKIP() << "needs root to run the tool as another user";
  testing::TempFolder folder;
  const fs::path output = folder.path() / "output";
  fs::create_directory(output);
  // A module behind COM1 that would answer, were it reached.
  sim::ModuleContent content;
  content.card = kCard;  // the probe reads a card once the scan has found the module
  auto refused = sim::ModuleSimulator::Start(content);
  auto module = sim::ModuleSimulator::Start(content);
  ASSERT_TRUE(refused && module);
  std::string com1 = refused->DevicePath();
  if (c.device == Device::RegularFile) {
    com1 = (folder.path() / "not-a-port").string();
    testing::WriteBytes(com1, "keep");
  }
  ASSERT_EQ(::chmod(com1.c_str(), c.mode), 0);
  ASSERT_EQ(::chmod(module->DevicePath().c_str(), 0666), 0);
  test::WriteRegistryFile(folder.path() / "VORDA" / "KORVEL_Tools.reg",
                          std::map<std::int32_t, std::string>{{1, com1}, {2, module->DevicePath()}},
                          std::nullopt);
  std::unique_ptr<PortHolder> holder;
  if (c.hold != Hold::Nothing) {
    holder = std::make_unique<PortHolder>(com1, c.hold);
    ASSERT_TRUE(holder->holding());
  }

  const ProbeRun run = RunProbe(folder.path(), c.unprivileged, output);

  ASSERT_NE(run.exitCode, testing::kCannotDropPrivileges);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(test::ProbeLine(run.out, "scan"), "Get Module Info Ok. (COM : #2)")
      << run.out << run.err;
  EXPECT_EQ(test::ProbeLine(run.out, "end"), "Read Card Ok") << run.out;
  EXPECT_TRUE(refused->Frames().empty()) << "a frame reached the refused port";
  EXPECT_FALSE(module->Frames().empty());
  EXPECT_NE(run.err.find(com1 + ": " + c.reason + "\n"), std::string::npos) << run.err;
  if (c.device == Device::RegularFile) {
    EXPECT_EQ(test::FileBytes(com1), "keep");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, RefusedPort,
    ::testing::Values(RefusalCase{"HeldWithFlock", Device::Module, Hold::Flock, false, 0666,
                                  "Device or resource busy"},
                      // Binds every user but root in the kernel; the tool honours it as root too.
                      RefusalCase{"HeldInExclusiveModeAgainstRoot", Device::Module,
                                  Hold::ExclusiveMode, false, 0666, "Device or resource busy"},
                      RefusalCase{"HeldInExclusiveMode", Device::Module, Hold::ExclusiveMode, true,
                                  0666, "Device or resource busy"},
                      RefusalCase{"WithoutPermission", Device::Module, Hold::Nothing, true, 0600,
                                  "Permission denied"},
                      RefusalCase{"WithModeZero", Device::RegularFile, Hold::Nothing, true, 0000,
                                  "Permission denied"},
                      RefusalCase{"NotATerminal", Device::RegularFile, Hold::Nothing, false, 0666,
                                  "Inappropriate ioctl for device"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvel
