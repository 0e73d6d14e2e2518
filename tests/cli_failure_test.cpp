// korvel-cli as a process where things go wrong: a port held by another program, a
// device that is not there or not a terminal, nothing remembered, a wrong command line.
// Ctrl-C and SIGTERM have tests of their own (cli_stop_test.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fds/unique_fd.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using test::CliResult;

// Each case writes a registry file into a temporary home, so that COM4 names a simulated module's
// pty, a plain file or a path that does not exist, and then runs korvel-cli as a child process on
// it. PortHolder may keep the pty busy meanwhile. The test then reads the exit status, both output
// streams and the frames the module received. The order matters: the file is written and the port
// held before the child starts, and module and holder live until it has ended.
constexpr std::int32_t kPort = 4;
// What an earlier scan leaves behind. With it info, clear and read-cards go straight to COM4;
// without it set-baud and read-cards stop at "no module remembered".
const test::StoredScan kRememberedOn4{
    .ScanCommNo = kPort, .ScanBaudRateNo = 5, .ScanBaudRate = "19200,e,8,1"};

// How another program keeps the port to itself.
enum class Hold { Nothing, Flock, ExclusiveMode };

// The port held by this process, which is another program for korvel-cli.
class PortHolder {
 public:
  // fd_ is declared before hold_ and so initialized first, which is why it reads the parameter and
  // not the member. O_NOCTTY keeps the pty from becoming this process's controlling terminal,
  // O_NONBLOCK keeps open from waiting for a carrier. A failed open does not throw; it shows in
  // holding().
  PortHolder(const std::string& device, Hold hold)
      : fd_(hold == Hold::Nothing ? -1 : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)),
        hold_(hold) {
    // The lock belongs to this open of the device, so the child's own open conflicts with it.
    // LOCK_NB makes a lock held elsewhere fail at once instead of hanging the test.
    if (hold == Hold::Flock)
      holding_ = fd_.valid() && ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
    // Here it is the open that is refused: after TIOCEXCL the kernel answers further opens by an
    // ordinary user with EBUSY.
    if (hold == Hold::ExclusiveMode)
      holding_ = fd_.valid() && ::ioctl(fd_.get(), TIOCEXCL) == 0;
  }
  // The body runs before the members are destroyed, so fd_ is still open for the ioctl.
  ~PortHolder() {
    if (hold_ == Hold::ExclusiveMode && fd_.valid())
      ::ioctl(fd_.get(), TIOCNXCL);  // the simulator keeps the tty open, and the mode with it
  }
  // A copy would end the exclusive mode in its own destructor while the first holder still counts
  // on it.
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  // True for Hold::Nothing as well, so the test can assert it for every case alike.
  bool holding() const { return hold_ == Hold::Nothing || holding_; }

 private:
  UniqueFd fd_;
  Hold hold_;
  bool holding_ = false;
};

class CliFailures : public testing::Test {
 protected:
  // Start may give null. A constructor cannot use ASSERT_TRUE, so each test has to check module_
  // before it uses it.
  CliFailures() : module_(sim::ModuleSimulator::Start()) {}
  // COM4 names `device` ("" for the module's), with or without a remembered module.
  void Map(const std::string& device, bool remembered) {
    // An empty `device` dereferences module_, so the test asserts it first. Without a remembered
    // module nullopt is passed in place of a stored scan.
    test::WriteRegistryFile(home_.path() / "VORDA" / "KORVEL_Tools.reg",
                            {{kPort, device.empty() ? module_->DevicePath() : device}},
                            remembered ? std::optional(kRememberedOn4) : std::nullopt);
  }
  CliResult Run(const Texts& arguments) { return test::RunCli(arguments, home_.path()); }

  test::TempDir home_;
  std::unique_ptr<sim::ModuleSimulator> module_;
};

struct FailureCase {
  const char* name;
  Hold hold;
  // The real path of "{file}" lies in the temporary home, which does not exist yet when the table
  // is built.
  const char* device;  // what COM4 names; "" the module, "{file}" a plain file
  bool remembered;
  Texts arguments;
  // 1 when the command was understood but failed, 2 for a wrong command line.
  int status;
  // Looked for anywhere in standard error, since a message holds parts that change from run to
  // run, such as the number of the pty or a pid.
  const char* errorHas;
  const char* outputStarts;  // "": nothing on standard output
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes WithParamInterface and not TestWithParam, which would bring in testing::Test a second time
// beside the one from CliFailures.
class CliFailureCases : public CliFailures, public testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureCases, SayWhyAndSendNothing) {
  const FailureCase& c = GetParam();
  ASSERT_TRUE(module_);
  std::string device = c.device;
  if (device == "{file}") {
    device = (home_.path() / "plain-file").string();
    std::ofstream(device) << "not a tty";
  }
  Map(device, c.remembered);
  // Holds the module's pty whatever COM4 names, and must stay in scope until Run returns: its
  // destructor lets the port go.
  const PortHolder holder(module_->DevicePath(), c.hold);
  // Without this a hold that failed would look like a korvel-cli that ignores busy ports.
  ASSERT_TRUE(holder.holding());

  const CliResult result = Run(c.arguments);

  EXPECT_EQ(result.status, c.status) << result.err;
  EXPECT_NE(result.err.find(c.errorHas), std::string::npos) << result.err;
  // rfind with position 0 only tries the very start, so this means "begins with".
  EXPECT_EQ(result.err.rfind("korvel-cli: ", 0), 0u) << result.err;
  // The first newline must be the last character. An empty text would pass, as npos equals size()
  // - 1 there, but the prefix check above has already failed it. Status 1 is left out because a
  // failed command may add lines about the ports.
  if (c.status == 2) {
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  }
  EXPECT_EQ(result.out.rfind(c.outputStarts, 0), 0u) << result.out;
  // Every text begins with "", so the check above says nothing for these cases and silence needs
  // its own.
  if (std::string(c.outputStarts).empty()) {
    EXPECT_EQ(result.out, "");
  }
  // Holds for each case, also where COM4 names something else: no failure here may come after a
  // command was sent to the module.
  EXPECT_TRUE(module_->Frames().empty());
}

// Expected texts stop at "/dev/pts/" because the number after it varies. The process name
// "cli_process_tes" is 15 characters long, the most Linux keeps of one. UsageErrorAsJson needs the
// raw string delimiter j, since its text contains )" and would end a plain R"( there.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureCases,
    testing::Values(FailureCase{.name = "BusyByLockAsJson",
                                .hold = Hold::Flock,
                                .device = "",
                                .remembered = true,
                                .arguments = {"info", "--json"},
                                .status = 1,
                                .errorHas = "COM4 (/dev/pts/",
                                .outputStarts = R"({"command":"info","ok":false,)"
                                                R"("message":"Module Not Find",)"
                                                R"("error":"COM4 (/dev/pts/)"},
                    FailureCase{.name = "BusyByExclusiveModeInTheSweep",
                                .hold = Hold::ExclusiveMode,
                                .device = "",
                                .remembered = false,
                                .arguments = {"scan"},
                                .status = 1,
                                // This test keeps it open in exclusive mode without a lock.
                                .errorHas = "): busy: open in cli_process_tes (pid ",
                                .outputStarts = ""},
                    FailureCase{.name = "NoDevice",
                                .hold = Hold::Nothing,
                                .device = "/dev/korvel-no-such-tty",
                                .remembered = true,
                                .arguments = {"clear", "--yes"},
                                .status = 1,
                                .errorHas = "COM4 (/dev/korvel-no-such-tty): no device",
                                .outputStarts = ""},
                    FailureCase{.name = "NotATerminal",
                                .hold = Hold::Nothing,
                                .device = "{file}",
                                .remembered = true,
                                .arguments = {"read-cards", "--count", "1"},
                                .status = 1,
                                .errorHas = "not a serial line",
                                .outputStarts = ""},
                    FailureCase{.name = "NothingRemembered",
                                .hold = Hold::Nothing,
                                .device = "",
                                .remembered = false,
                                .arguments = {"set-baud", "9600,n,8,1"},
                                .status = 1,
                                .errorHas = "no module remembered; run 'korvel-cli scan' first",
                                .outputStarts = ""},
                    FailureCase{.name = "ClearWithoutYes",
                                .hold = Hold::Nothing,
                                .device = "",
                                .remembered = true,
                                .arguments = {"clear"},
                                .status = 2,
                                .errorHas = "add --yes",
                                .outputStarts = ""},
                    FailureCase{.name = "UnknownSetting",
                                .hold = Hold::Nothing,
                                .device = "",
                                .remembered = true,
                                .arguments = {"set-baud", "38400"},
                                .status = 2,
                                .errorHas = "unknown line setting '38400'",
                                .outputStarts = ""},
                    FailureCase{.name = "UnknownOption",
                                .hold = Hold::Nothing,
                                .device = "",
                                .remembered = true,
                                .arguments = {"info", "--fast"},
                                .status = 2,
                                .errorHas = "unknown option '--fast'",
                                .outputStarts = ""},
                    FailureCase{.name = "UsageErrorAsJson",
                                .hold = Hold::Nothing,
                                .device = "",
                                .remembered = true,
                                .arguments = {"--json", "clear", "--port", "3"},
                                .status = 2,
                                .errorHas = "add --yes",
                                .outputStarts = R"j({"command":"clear","ok":false,"message":)j"
                                                R"j("clear wipes the module's customer text )j"
                                                R"j(for good; add --yes to do it (see )j"
                                                R"j('korvel-cli --help')","error":"clear)j"},
                    FailureCase{.name = "NothingRememberedAsJson",
                                .hold = Hold::Nothing,
                                .device = "",
                                .remembered = false,
                                .arguments = {"--json", "read-cards"},
                                .status = 1,
                                .errorHas = "no module remembered",
                                .outputStarts = R"({"command":"read-cards","ok":false,)"
                                                R"("message":"no module remembered; )"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
