// korvel-cli against device servers that misbehave, played on loopback by a script: a line
// that streams without end after a reply (bytes, or 0xFF), a subnegotiation that never closes,
// acknowledgements late, missing and wrong, a connection reset, a server that never takes the
// connection and a name no DNS server answers. Each run ends within its bound by itself, and
// Ctrl-C ends it at once with status 130; memory stays flat however long the server goes on.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/device_server.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using Then = test::ServerScript::Then;
using test::CliResult;

constexpr char kSetting[] = "19200,n,8,1";
// Ctrl-C comes this long into the server's trouble, inside whatever wait it causes.
constexpr auto kIntoTheTrouble = 200ms;
// The stop's own bound is 100 ms past a transaction under way (250 ms at most); this allows
// for a machine busy with builds.
constexpr auto kStopLimit = 1500ms;

sim::ModuleContent WithCard() {
  sim::ModuleContent content;
  content.setting = kSetting;
  content.card = "0A1B2C3D";
  return content;
}

// Where the command is aimed: the scripted server, a listener that never takes the
// connection, or a name that no DNS server answers.
enum class Where { Server, SilentListener, UnansweredName };

struct HostileCase {
  const char* name;
  test::ServerScript script;
  Where where;
  Texts arguments;  // "@" stands for the address
  int status;       // at the run's own end
  std::chrono::seconds bound;
  const char* says;  // on standard error at its own end; "": nothing asked
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

std::string ResolverPreload() {
  return std::string("LD_PRELOAD=") + KORVEL_SLOW_RESOLVER_PATH;
}

class HostileServer : public testing::TestWithParam<HostileCase> {
 protected:
  HostileServer() : server_(GetParam().script) {}

  Texts Arguments() const {
    std::string address = server_.Address();
    if (GetParam().where == Where::SilentListener)
      address = "rfc2217://127.0.0.1:" + std::to_string(silent_.port());
    if (GetParam().where == Where::UnansweredName)
      address = "rfc2217://cabinet-3.unanswered.test:2001";
    Texts arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
      if (argument == "@")
        argument = address;
    }
    return arguments;
  }
  // Until the trouble began: the server says when; elsewhere it is there from the start.
  bool AwaitTrouble() {
    if (GetParam().where == Where::Server)
      return server_.WaitForTrouble(10s);
    std::this_thread::sleep_for(100ms);
    return true;
  }

  test::TempDir home_;
  test::ScriptedServer server_;
  test::SilentListener silent_;
};

TEST_P(HostileServer, EndsWithinItsBound) {
  const HostileCase& c = GetParam();
  const CliResult result = test::RunCli(Arguments(), home_.path(), {}, {ResolverPreload()});
  EXPECT_EQ(result.status, c.status) << result.out << result.err;
  EXPECT_LT(result.took, c.bound);
  EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
}

// The servers that keep a command waiting long enough for a Ctrl-C in the middle.
class WaitingServer : public HostileServer {};

TEST_P(WaitingServer, StopsAtOnceOnCtrlC) {
  test::CliProcess cli(Arguments(), home_.path(), {}, {ResolverPreload()});
  ASSERT_TRUE(AwaitTrouble());
  std::this_thread::sleep_for(kIntoTheTrouble);
  const auto signalled = std::chrono::steady_clock::now();
  cli.Signal(SIGINT);
  const CliResult result = cli.Finish(10s);
  const auto stopped = std::chrono::steady_clock::now() - signalled;
  EXPECT_EQ(result.status, 130) << result.out << result.err;
  EXPECT_NE(result.err.find("korvel-cli: interrupted"), std::string::npos) << result.err;
  EXPECT_LT(stopped, kStopLimit);
}

const Texts kInfo = {"--trace", "info", "--device", "@", "--setting", kSetting};
const Texts kCards = {"read-cards", "--device", "@", "--setting", kSetting, "--seconds", "3"};

// Servers that keep a command waiting: it ends at its bound, or at once on Ctrl-C.
const HostileCase kWaiting[] = {
    // Each attempt after the reply costs the stream limit, as on a local port.
    HostileCase{.name = "StreamAfterAReply",
                .script = {.module = WithCard(), .then = Then::Stream},
                .where = Where::Server,
                .arguments = kInfo,
                .status = 1,
                .bound = 15s,
                .says = "bytes without a frame"},
    HostileCase{.name = "EndlessFFOverRawTcp",
                .script = {.rfc2217 = false, .module = WithCard(), .then = Then::StreamFF},
                .where = Where::Server,
                .arguments = kCards,
                .status = 0,
                .bound = 15s,
                .says = ""},
    HostileCase{.name = "EndlessFFOverRfc2217",
                .script = {.module = WithCard(), .then = Then::StreamFF},
                .where = Where::Server,
                .arguments = kCards,
                .status = 0,
                .bound = 15s,
                .says = ""},
    HostileCase{.name = "UnclosedSubnegotiation",
                .script = {.module = WithCard(), .then = Then::UnclosedSub},
                .where = Where::Server,
                .arguments = kCards,
                .status = 0,
                .bound = 15s,
                .says = ""},
    HostileCase{.name = "AcknowledgementsLate",
                .script = {.ackDelay = 150ms, .module = WithCard()},
                .where = Where::Server,
                .arguments = kInfo,
                .status = 0,
                .bound = 10s,
                .says = ""},
    HostileCase{.name = "AcknowledgementsTooLate",
                .script = {.ackDelay = 5s, .module = WithCard()},
                .where = Where::Server,
                .arguments = kInfo,
                .status = 1,
                .bound = 5s,
                .says = "did not acknowledge the line setting within 1000 ms"},
    HostileCase{.name = "PurgeNeverAcknowledged",
                .script = {.answerPurge = false, .module = WithCard()},
                .where = Where::Server,
                .arguments = kInfo,
                .status = 1,
                .bound = 5s,
                .says = ": no device"},
    HostileCase{.name = "ConnectionNeverTaken",
                .script = {},
                .where = Where::SilentListener,
                .arguments = kInfo,
                .status = 1,
                .bound = 5s,
                .says = ": no device"},
    HostileCase{.name = "NameNeverAnswered",
                .script = {},
                .where = Where::UnansweredName,
                .arguments = kInfo,
                .status = 1,
                .bound = 5s,
                .says = ": no device"}};

// Servers whose trouble ends the command at once.
const HostileCase kQuick[] = {
    HostileCase{.name = "ResetAfterAReply",
                .script = {.module = WithCard(), .then = Then::Reset},
                .where = Where::Server,
                .arguments = kCards,
                .status = 1,
                .bound = 5s,
                .says = "the device is gone"},
    HostileCase{.name = "BaudRateZeroAcknowledged",
                .script = {.wrongValue = rfc2217::Command::SetBaudRate, .module = WithCard()},
                .where = Where::Server,
                .arguments = kInfo,
                .status = 1,
                .bound = 5s,
                .says = "the device server acknowledged baud rate 0, not 19200"},
    HostileCase{.name = "FiveDataBitsAcknowledged",
                .script = {.wrongValue = rfc2217::Command::SetDataSize, .module = WithCard()},
                .where = Where::Server,
                .arguments = kInfo,
                .status = 1,
                .bound = 5s,
                .says = "the device server acknowledged data bits 5, not 8"}};

const auto kName = [](const testing::TestParamInfo<HostileCase>& info) {
  return std::string(info.param.name);
};
INSTANTIATE_TEST_SUITE_P(Waiting, HostileServer, testing::ValuesIn(kWaiting), kName);
INSTANTIATE_TEST_SUITE_P(Quick, HostileServer, testing::ValuesIn(kQuick), kName);
INSTANTIATE_TEST_SUITE_P(Waiting, WaitingServer, testing::ValuesIn(kWaiting), kName);

// The trace says why a server's acknowledgement failed the open, naming the server.
TEST(HostileServerTrace, SaysWhichValueTheServerSet) {
  test::TempDir home;
  test::ScriptedServer server({.wrongValue = rfc2217::Command::SetParity, .module = WithCard()});
  const CliResult result = test::RunCli(
      {"--trace", "info", "--device", server.Address(), "--setting", kSetting}, home.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(
      result.err.find(server.Address() + ": the device server acknowledged parity odd, not none\n"),
      std::string::npos)
      << result.err;
}

// A server that keeps a subnegotiation open and fills it without end: the card loop's memory
// stays where it was once the loop runs, however long the server goes on.
TEST(HostileServerMemory, StaysFlatUnderAnEndlessSubnegotiation) {
  test::TempDir home;
  test::ScriptedServer server({.module = WithCard(), .then = Then::UnclosedSub});
  test::CliProcess cli({"read-cards", "--device", server.Address(), "--setting", kSetting},
                       home.path());
  ASSERT_TRUE(server.WaitForTrouble(10s));
  std::this_thread::sleep_for(2s);
  const std::optional<std::size_t> before = cli.ResidentBytes();
  std::this_thread::sleep_for(8s);
  const std::optional<std::size_t> after = cli.ResidentBytes();
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Finish(10s).status, 130);
  ASSERT_TRUE(before && after);
  // The old decoder kept every byte: megabytes by now.
  EXPECT_LT(*after, *before + 512 * 1024) << *before << " -> " << *after;
}

// The survey of ports takes each unanswered name its connect limit, not the resolver's
// seconds; a name with two addresses is reached at the second when the first stays silent.
TEST(HostileNames, PortsTakesAnUnansweredNameItsLimitAndTriesEveryAddress) {
  test::TempDir home;
  const test::SilentListener silent("::1");
  test::ScriptedServer server({.rfc2217 = false, .module = WithCard()}, "127.0.0.1", silent.port());
  const std::string both = "tcp://both.test:" + std::to_string(silent.port());
  test::WriteRegistryFile(
      home.path() / "VORDA" / "KORVEL_Tools.reg",
      {{5, "rfc2217://a.unanswered.test:2001"}, {6, "tcp://b.unanswered.test:4001"}, {7, both}},
      std::nullopt);
  const CliResult ports = test::RunCli({"--json", "ports"}, home.path(), {}, {ResolverPreload()});
  EXPECT_EQ(ports.status, 0) << ports.err;
  EXPECT_LT(ports.took, 6s);
  EXPECT_NE(ports.out.find("{\"port\":5,\"device\":\"rfc2217://a.unanswered.test:2001\","
                           "\"exists\":false,\"terminal\":null,\"state\":\"no device\""),
            std::string::npos)
      << ports.out;
  EXPECT_NE(ports.out.find("{\"port\":7,\"device\":\"" + both +
                           "\",\"exists\":true,\"terminal\":null,\"state\":\"free\""),
            std::string::npos)
      << ports.out;
  const CliResult info = test::RunCli({"info", "--port", "7", "--setting", kSetting}, home.path(),
                                      {}, {ResolverPreload()});
  EXPECT_EQ(info.status, 0) << info.err;
}

}  // namespace
}  // namespace korvel
