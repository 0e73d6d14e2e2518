// korvel-cli started or fed the way a clumsy or hostile user would: standard descriptors
// closed, output to a full disk, a module whose texts carry terminal control sequences.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fds/pty.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

constexpr std::int32_t kPort = 4;
// 30 characters: a window title set, the screen cleared, and a C1 control introducer.
const std::string kHostilePart = "\x1b]0;pwned\x07\x1b[2J\x9bX";
const std::string kHostileCustomer = kHostilePart + std::string(30 - kHostilePart.size(), '.');

const test::CliStreams kCaptured{};
const test::CliStreams kOutputClosed{.out = {.closed = true, .file = ""}, .err = {}};
const test::CliStreams kErrorClosed{.out = {}, .err = {.closed = true, .file = ""}};
const test::CliStreams kOutputToAFullDisk{.out = {.closed = false, .file = "/dev/full"}, .err = {}};

struct HostileCase {
  const char* name;
  Texts arguments;
  test::CliStreams streams;
  int status;
  Texts outputHas;
  const char* errorHas;
  Texts wire;  // everything the module received
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

// A module with a card and hostile texts, remembered on COM4.
class HostileBench : public testing::Test {
 protected:
  void SetUp() override {
    sim::ModuleContent content;
    content.customerText = kHostileCustomer;
    content.card = "0A1B2C3D";
    module_ = sim::ModuleSimulator::Start(content);
    ASSERT_TRUE(module_);
    test::WriteRegistryFile(home_.path() / "VORDA" / "KORVEL_Tools.reg",
                            {{kPort, module_->DevicePath()}},
                            test::StoredScan{.ScanCommNo = kPort});
  }

  test::TempDir home_;
  std::unique_ptr<sim::ModuleSimulator> module_;
};

class CliUnderHostileConditions : public HostileBench,
                                  public testing::WithParamInterface<HostileCase> {};

TEST_P(CliUnderHostileConditions, KeepsThePortAndTheTerminalSafe) {
  const HostileCase& c = GetParam();
  const test::CliResult result = test::RunCli(c.arguments, home_.path(), c.streams);

  EXPECT_EQ(result.status, c.status) << result.err;
  for (const std::string& text : c.outputHas)
    EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
  EXPECT_NE(result.err.find(c.errorHas), std::string::npos) << result.err;
  // Nothing the tool printed went into the port: only whole command frames arrived.
  EXPECT_EQ(test::Commands(*module_), c.wire);
  std::size_t framed = 0;
  for (const sim::ReceivedFrame& frame : module_->Frames())
    framed += frame.bytes.size();
  EXPECT_EQ(module_->BytesReceived(), framed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUnderHostileConditions,
    testing::Values(
        // The cards reach nobody: the loop ends at the first and the command fails, as on a
        // full disk; the port is never the descriptor the output would have reached.
        HostileCase{.name = "StandardOutputClosed",
                    .arguments = {"read-cards", "--count", "2"},
                    .streams = kOutputClosed,
                    .status = 1,
                    .outputHas = {},
                    .errorHas = "korvel-cli: the output could not be written (Bad file descriptor)",
                    .wire = {"A00F", "A00F"}},
        HostileCase{.name = "StandardErrorClosedWhileTracing",
                    .arguments = {"--trace", "info"},
                    .streams = kErrorClosed,
                    .status = 0,
                    .outputHas = {"S/N : KV500123\n"},
                    .errorHas = "",
                    .wire = {"S01", "V01", "G06"}},
        HostileCase{.name = "OutputToAFullDisk",
                    .arguments = {"scan"},
                    .streams = kOutputToAFullDisk,
                    .status = 1,
                    .outputHas = {},
                    .errorHas = "korvel-cli: the output could not be written (No space left on "
                                "device)",
                    .wire = {"S01", "V01", "G06"}},
        HostileCase{.name = "ControlCharactersWrittenOutAsText",
                    .arguments = {"info"},
                    .streams = kCaptured,
                    .status = 0,
                    .outputHas = {"Customer : \\x1B]0;pwned\\x07\\x1B[2J\\u009BX......"},
                    .errorHas = "",
                    .wire = {"S01", "V01", "G06"}},
        HostileCase{.name = "JsonKeepsTheTextEscapedAsJson",
                    .arguments = {"--json", "info"},
                    .streams = kCaptured,
                    .status = 0,
                    // C1 too: 0x9B is a terminal's one-byte CSI.
                    .outputHas = {R"("customer":"\u001b]0;pwned\u0007\u001b[2J\u009bX....)"},
                    .errorHas = "",
                    .wire = {"S01", "V01", "G06"}}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(HostileBench, ADeviceGoneInTheCardLoopEndsItWithReadCardError) {
  test::CliProcess cards({"read-cards"}, home_.path());
  ASSERT_TRUE(cards.WaitForOutput("  0A1B2C3D\n", 10s));
  module_->Unplug();
  const test::CliResult result = cards.Finish(20s);

  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("the line takes no more bytes; the device is gone"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("korvel-cli: Read Card Error\n"), std::string::npos) << result.err;
  // The journal says what the command said, not the loop's usual success.
  const std::string journal = test::FileBytes(test::CliJournalFile(home_.path()));
  EXPECT_NE(journal.find(R"("outcome":"failed","message":31,"text":"Read Card Error")"),
            std::string::npos)
      << journal;
}

TEST_F(HostileBench, AReaderThatWentAwayEndsTheCardLoopAndFreesThePort) {
  test::CliProcess cards({"read-cards"}, home_.path());
  ASSERT_TRUE(cards.WaitForOutput("  0A1B2C3D\n", 10s));
  cards.CloseOutput();
  const test::CliResult result = cards.Finish(20s);

  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("the output could not be written (Broken pipe)"), std::string::npos)
      << result.err;
  std::string why;
  EXPECT_TRUE(test::DeviceFree(module_->DevicePath(), why)) << why;
}

// Everything the program wrote on the terminal, read from the pty's master.
std::string ShownOn(int master) {
  std::string shown;
  char buffer[512];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(n));
  return shown;
}

class CliOnTheUsersTerminal : public testing::TestWithParam<bool> {};

// COM4 names the terminal the user works in (by /dev/tty, or by its own name), as a careless
// map can: it is refused before a byte is sent, and left as the user had it.
TEST_P(CliOnTheUsersTerminal, NeverTakesItForAModulePort) {
  std::string error;
  auto terminal = OpenPty(error, PtyOptions{.nonBlockingMaster = true, .rawSlave = false});
  ASSERT_TRUE(terminal) << error;
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal->slave.get(), &before), 0);
  test::TempDir home;
  test::WriteRegistryFile(home.path() / "VORDA" / "KORVEL_Tools.reg",
                          {{kPort, GetParam() ? "/dev/tty" : terminal->path}},
                          test::StoredScan{.ScanCommNo = kPort});

  const int status = test::RunCliOnTerminal({"info"}, home.path(), terminal->path, 20s);
  const std::string shown = ShownOn(terminal->master.get());

  EXPECT_EQ(status, 1) << shown;
  EXPECT_NE(shown.find("the terminal you are working in"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x0f'), std::string::npos) << "a frame reached the terminal";
  termios after{};
  ASSERT_EQ(::tcgetattr(terminal->slave.get(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

INSTANTIATE_TEST_SUITE_P(ByName, CliOnTheUsersTerminal, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "DevTty" : "ItsOwnPath");
                         });

TEST(CliTextOutput, NeverCarriesAnEscapeByte) {
  sim::ModuleContent content;
  content.customerText = kHostileCustomer;
  const auto module = sim::ModuleSimulator::Start(content);
  ASSERT_TRUE(module);
  test::TempDir home;
  test::WriteRegistryFile(home.path() / "VORDA" / "KORVEL_Tools.reg",
                          {{kPort, module->DevicePath()}}, test::StoredScan{.ScanCommNo = kPort});
  const test::CliResult result = test::RunCli({"scan"}, home.path());

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("\xc2\x9b"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find('\x07'), std::string::npos) << result.out;
}

}  // namespace
}  // namespace korvel
