// Why no module was found, as korvel-cli says it: simulated modules with faults on ptys, a
// port another program holds, a plain file and a missing device, each port's finding,
// settings and byte count in the failure's JSON and after its message; and check's presence
// checks against a module with a known delay and a seeded loss.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.h"
#include "platform/fds/unique_fd.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"
#include "tools/module_sim/module_simulator.h"

namespace korvel {
namespace {

using Texts = std::vector<std::string>;
using test::CliResult;

constexpr std::int32_t kPort = 4;
constexpr char kSetting[] = "19200,e,8,1";

// The failure object's port of `n`, or nothing.
std::optional<JsonValue> PortOf(const CliResult& result, std::int32_t n) {
  const std::optional<JsonValue> json = ParseJson(result.out);
  const JsonValue* ports = json ? json->Field("ports") : nullptr;
  if (ports == nullptr)
    return std::nullopt;
  for (const JsonValue& port : ports->items) {
    const JsonValue* number = port.Field("port");
    if (number != nullptr && number->text == std::to_string(n))
      return port;
  }
  return std::nullopt;
}

Texts Settings(const JsonValue& port) {
  Texts settings;
  if (const JsonValue* list = port.Field("settings"))
    for (const JsonValue& item : list->items)
      settings.push_back(item.text);
  return settings;
}

class CliFindings : public testing::Test {
 protected:
  // COM4 names `device`; `remembered`: a scan found a module there before.
  void Map(const std::string& device, bool remembered = false) {
    test::WriteRegistryFile(home_.path() / "VORDA" / "KORVEL_Tools.reg", {{kPort, device}},
                            test::StoredScan{.ScanCommNo = remembered ? kPort : 0});
  }
  std::unique_ptr<sim::ModuleSimulator> Module(const sim::Faults& faults) {
    auto module = sim::ModuleSimulator::Start(sim::ModuleContent{}, faults);
    if (module)
      Map(module->DevicePath());
    return module;
  }
  CliResult Run(const Texts& arguments) { return test::RunCli(arguments, home_.path()); }

  test::TempDir home_;
};

struct FaultCase {
  const char* name;
  sim::Faults faults;
  const char* finding;
  std::int64_t bytes;  // -1: some
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

sim::Faults Fault(void (*set)(sim::Faults&)) {
  sim::Faults faults;
  set(faults);
  return faults;
}

class CliFaultFindings : public CliFindings, public testing::WithParamInterface<FaultCase> {};

// The port at the remembered setting, two attempts, as the sweep always sent them.
TEST_P(CliFaultFindings, TheFailureSaysWhatThePortShowed) {
  const FaultCase& c = GetParam();
  const auto module = Module(c.faults);
  ASSERT_NE(module, nullptr);

  const CliResult result = Run({"--json", "scan", "--port", "4"});
  EXPECT_EQ(result.status, 1) << result.err;
  const std::optional<JsonValue> port = PortOf(result, kPort);
  ASSERT_TRUE(port) << result.out;
  EXPECT_EQ(port->TextField("finding"), c.finding) << result.out;
  EXPECT_EQ(port->TextField("device"), module->DevicePath());
  EXPECT_EQ(Settings(*port), c.bytes == 0 ? Texts{} : Texts{kSetting});
  if (c.bytes >= 0) {
    EXPECT_EQ(port->Field("bytes")->text, std::to_string(c.bytes)) << result.out;
  } else {
    EXPECT_NE(port->Field("bytes")->text, "0");
  }
  EXPECT_FALSE(port->TextField("hint").value_or("").empty());
  // The wire is the scan's own: "S01" twice, nothing else.
  Texts commands;
  for (const sim::ReceivedFrame& frame : module->Frames())
    commands.push_back(test::CommandOf(frame));
  EXPECT_EQ(commands, (Texts{"S01", "S01"}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliFaultFindings,
    testing::Values(
        // The module's reply comes after the echo; the tool takes the echo and then fails
        // its length.
        FaultCase{"Echo", Fault([](sim::Faults& f) { f.echo = true; }), "echo", 14},
        FaultCase{"ReaderLead", Fault([](sim::Faults& f) { f.s01Lead = 0x0A; }), "wrong-kind", 30},
        FaultCase{"OneByteShort", Fault([](sim::Faults& f) { f.s01Length = 14; }), "wrong-length",
                  28},
        FaultCase{"WrongCheckCharacters", Fault([](sim::Faults& f) { f.wrongChecksum = true; }),
                  "bad-check", 30},
        FaultCase{"Stream", Fault([](sim::Faults& f) { f.stream = true; }), "noise", -1},
        FaultCase{"Silent", Fault([](sim::Faults& f) { f.silent = true; }), "silent", 0},
        // Every answer lost (seeded): nothing comes back.
        FaultCase{"AllAnswersLost", Fault([](sim::Faults& f) { f.loseRate = 1; }), "silent", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliFindings, TextSaysEachPortAfterTheMessageAndHowManyHaveNoDevice) {
  const auto module = Module(Fault([](sim::Faults& f) { f.wrongChecksum = true; }));
  ASSERT_NE(module, nullptr);
  const CliResult result = Run({"scan"});
  EXPECT_EQ(result.status, 1);
  const std::string message = "korvel-cli: Module Not Find\n";
  const std::size_t at = result.err.find(message);
  ASSERT_NE(at, std::string::npos) << result.err;
  EXPECT_EQ(result.err.substr(at + message.size()),
            "korvel-cli: COM4: bad-check at 19200,e,8,1, 30 bytes: a device answers at "
            "19200,e,8,1 but its frames do not check: another kind of device, or a damaged "
            "line; check the cable\n"
            "korvel-cli: 15 ports without a device\n");
}

struct OpenCase {
  const char* name;
  const char* device;  // "{file}": a plain file; "{held}": a module another program holds
  const char* finding;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class CliOpenFindings : public CliFindings, public testing::WithParamInterface<OpenCase> {};

// Each command whose presence check or sweep of one port fails says it too.
TEST_P(CliOpenFindings, APortThatDoesNotOpenSaysWhy) {
  const OpenCase& c = GetParam();
  std::unique_ptr<sim::ModuleSimulator> module;
  UniqueFd holder;
  std::string device = c.device;
  if (device == "{file}") {
    device = (home_.path() / "plain-file").string();
    std::ofstream(device) << "not a tty";
  } else if (device == "{held}") {
    module = sim::ModuleSimulator::Start();
    ASSERT_NE(module, nullptr);
    device = module->DevicePath();
    holder = UniqueFd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
  }
  Map(device, true);
  for (const Texts& command :
       {Texts{"--json", "scan", "--port", "4"}, Texts{"--json", "info"},
        Texts{"--json", "clear", "--yes"}, Texts{"--json", "check", "--port", "4"}}) {
    const CliResult result = Run(command);
    EXPECT_EQ(result.status, 1) << command[1] << result.err;
    const std::optional<JsonValue> port = PortOf(result, kPort);
    ASSERT_TRUE(port) << command[1] << ": " << result.out;
    EXPECT_EQ(port->TextField("finding"), c.finding) << command[1];
    EXPECT_EQ(port->Field("bytes")->text, "0");
  }
  if (module) {
    EXPECT_TRUE(module->Frames().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Opens, CliOpenFindings,
                         testing::Values(OpenCase{"Held", "{held}", "busy"},
                                         OpenCase{"PlainFile", "{file}", "not-a-terminal"},
                                         OpenCase{"DevNull", "/dev/null", "not-a-terminal"},
                                         OpenCase{"Missing", "/dev/korvel-no-such-tty", "missing"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliFindings, ScanAllPutsTheFindingOnEachModuleAndOnTheFailure) {
  const auto module = Module(sim::Faults{});
  ASSERT_NE(module, nullptr);
  const CliResult found = Run({"--json", "scan", "--all"});
  EXPECT_EQ(found.status, 0) << found.err;
  const std::optional<JsonValue> first = ParseJson(found.out.substr(0, found.out.find('\n')));
  ASSERT_TRUE(first) << found.out;
  EXPECT_EQ(first->TextField("finding"), "answered");
  EXPECT_EQ(Settings(*first), Texts{kSetting});

  const auto faulty = Module(Fault([](sim::Faults& f) { f.s01Length = 14; }));
  ASSERT_NE(faulty, nullptr);
  const CliResult none = Run({"--json", "scan", "--all"});
  EXPECT_EQ(none.status, 1);
  const std::optional<JsonValue> port = PortOf(none, kPort);
  ASSERT_TRUE(port) << none.out;
  EXPECT_EQ(port->TextField("finding"), "wrong-length");
  EXPECT_EQ(PortOf(none, 1)->TextField("finding"), "missing");
}

// Presence checks at the given setting: no sweep before them, each reply timed from the
// module's known delay, the answers the seed loses counted as lost.
TEST_F(CliFindings, CheckTimesEachReplyAndCountsTheSeededLosses) {
  sim::Faults faults;
  faults.delay = std::chrono::milliseconds(40);
  faults.loseRate = 0.3;
  faults.seed = 11;
  const auto module = Module(faults);
  ASSERT_NE(module, nullptr);
  constexpr int kChecks = 20;
  sim::AnswerLoss loss(faults.loseRate, faults.seed);
  int lost = 0;
  for (int i = 0; i < kChecks; ++i)
    lost += loss.NextLost() ? 1 : 0;
  ASSERT_GT(lost, 0);

  const CliResult result =
      Run({"--json", "check", "--port", "4", "--setting", kSetting, "--count", "20"});
  EXPECT_EQ(result.status, 1) << result.err;  // not every check was answered
  const std::optional<JsonValue> json = ParseJson(result.out);
  ASSERT_TRUE(json) << result.out;
  EXPECT_EQ(json->Field("checks")->text, std::to_string(kChecks));
  // The seed's losses at the least: on a loaded machine a late reply misses its window too.
  const int counted = std::stoi(json->Field("lost")->text);
  const int answered = std::stoi(json->Field("answered")->text);
  EXPECT_GE(counted, lost);
  EXPECT_LE(answered, kChecks - lost);
  EXPECT_EQ(answered + counted + std::stoi(json->Field("damaged")->text), kChecks);
  const JsonValue* times = json->Field("reply_ms");
  ASSERT_NE(times, nullptr);
  ASSERT_EQ(times->kind, JsonValue::Kind::Object) << result.out;
  // Timed from the command's last byte, in whole ms of two processes' clocks: about the
  // delay, more on a loaded machine.
  EXPECT_GE(std::stoi(times->Field("min")->text), 30);
  EXPECT_LE(std::stoi(times->Field("median")->text), std::stoi(times->Field("p95")->text));
  EXPECT_LT(std::stoi(times->Field("max")->text), 250);
  // A pty counts no line errors.
  EXPECT_EQ(json->Field("line_errors")->kind, JsonValue::Kind::Null);
  EXPECT_EQ(json->Field("open")->TextField("state"), "free");
  Texts commands;
  for (const sim::ReceivedFrame& frame : module->Frames())
    commands.push_back(test::CommandOf(frame));
  EXPECT_EQ(commands, Texts(kChecks, "S01"));
}

TEST_F(CliFindings, CheckWithoutASettingFindsItFirstAndSaysItAllInText) {
  const auto module = Module(sim::Faults{});
  ASSERT_NE(module, nullptr);
  const CliResult result = Run({"check", "--port", "4", "--count", "3"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("at 19200,e,8,1: 3 presence checks, 3 answered, 0 lost, 0 damaged\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("reply time (ms): min "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("line errors: not counted by this device\n"), std::string::npos)
      << result.out;
  for (const sim::ReceivedFrame& frame : module->Frames())
    EXPECT_EQ(test::CommandOf(frame), "S01");
}

}  // namespace
}  // namespace korvel
