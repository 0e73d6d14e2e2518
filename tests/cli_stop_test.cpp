// Ctrl-C, SIGTERM and SIGHUP while korvel-cli talks to a module: every command stops between two
// transactions with status 130 and says so, the port gets back the line state it had
// (speed, framing, modes, time-outs) and is free again, the settings file is whole, and
// the module never sees a frame cut short.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "link/module_link.h"
#include "tests/support/cli_run.h"
#include "tests/support/line_state.h"
#include "tests/support/module_contents.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using test::CliResult;

constexpr std::int32_t kPort = 4;
constexpr char kCard[] = "0A1B2C3D";
// Long enough for a stop that comes at the next pause; far too short for a sweep to end.
constexpr auto kStopLimit = 2s;

struct StopCase {
  const char* name;
  Texts arguments;
  const char* moduleSetting;
  sim::Faults faults;
  bool remembered;  // the settings file remembers the module's port and setting
  std::size_t framesBeforeSignal;
  std::optional<test::StoredScan> saved;  // what the file holds after; none: as before
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

const StopCase kCases[] = {
    {.name = "ScanInTheSweep",
     .arguments = {"scan", "--no-lock"},
     .moduleSetting = "115200,e,8,1",
     .faults = {},
     .remembered = false,
     .framesBeforeSignal = 1,
     .saved = std::nullopt},
    {.name = "ScanAllInTheSweep",
     .arguments = {"scan", "--all", "--no-lock"},
     .moduleSetting = "115200,e,8,1",
     .faults = {},
     .remembered = false,
     .framesBeforeSignal = 1,
     .saved = std::nullopt},
    // Found and saved beside the scan; the save is complete before the version is asked for.
    {.name = "ScanAfterItFoundTheModuleAsJson",
     .arguments = {"--json", "scan", "--no-lock"},
     .moduleSetting = "4800,n,8,1",
     .faults = test::Unanswered({"V01"}),
     .remembered = false,
     .framesBeforeSignal = 2,
     .saved =
         test::StoredScan{.ScanCommNo = kPort, .ScanBaudRateNo = 0, .ScanBaudRate = "4800,n,8,1"}},
    {.name = "InfoOnASilentModule",
     .arguments = {"info"},
     .moduleSetting = "19200,e,8,1",
     .faults = test::Silent(),
     .remembered = true,
     .framesBeforeSignal = 1,
     .saved = std::nullopt},
    {.name = "InfoAskingForTheVersionAsJson",
     .arguments = {"--json", "info"},
     .moduleSetting = "19200,e,8,1",
     .faults = test::Unanswered({"V01"}),
     .remembered = true,
     .framesBeforeSignal = 2,
     .saved = std::nullopt},
    {.name = "SetBaudBetweenAttempts",
     .arguments = {"set-baud", "9600,n,8,1"},
     .moduleSetting = "19200,e,8,1",
     .faults = test::Unanswered({"E01"}),
     .remembered = true,
     .framesBeforeSignal = 2,
     .saved = std::nullopt},
    {.name = "ClearInTheGapBeforeClearing",
     .arguments = {"clear", "--yes"},
     .moduleSetting = "19200,e,8,1",
     .faults = test::Unanswered({"F06"}),
     .remembered = true,
     .framesBeforeSignal = 1,
     .saved = std::nullopt},
    {.name = "ClearWhileFindingTheSettingOfItsPort",
     .arguments = {"clear", "--yes", "--port", "4"},
     .moduleSetting = "115200,e,8,1",
     .faults = {},
     .remembered = true,
     .framesBeforeSignal = 1,
     .saved = std::nullopt},
    {.name = "ReadCards",
     .arguments = {"read-cards"},
     .moduleSetting = "19200,e,8,1",
     .faults = {},
     .remembered = true,
     .framesBeforeSignal = 2,
     .saved = std::nullopt},
    {.name = "ReadCardsAsJson",
     .arguments = {"--json", "read-cards"},
     .moduleSetting = "19200,e,8,1",
     .faults = {},
     .remembered = true,
     .framesBeforeSignal = 3,
     .saved = std::nullopt},
};

std::int32_t IndexOf(const std::string& setting) {
  const auto at = std::find(LineSettingTable.begin(), LineSettingTable.end(), setting);
  return static_cast<std::int32_t>(at - LineSettingTable.begin());
}

bool HasArgument(const Texts& arguments, const std::string& argument) {
  return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

Texts Lines(const std::string& text) {
  Texts lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string CommandName(const Texts& arguments) {
  for (const std::string& argument : arguments) {
    if (!argument.starts_with("--"))
      return argument;
  }
  return "";
}

class CliStop : public testing::TestWithParam<std::tuple<StopCase, int>> {
 protected:
  void SetUp() override {
    const StopCase& c = Case();
    sim::ModuleContent content = test::ContentAt(c.moduleSetting);
    content.card = kCard;
    module_ = sim::ModuleSimulator::Start(content, c.faults);
    ASSERT_TRUE(module_);
    const std::optional<test::StoredScan> remembered =
        c.remembered ? std::optional(test::StoredScan{.ScanCommNo = kPort,
                                                      .ScanBaudRateNo = IndexOf(c.moduleSetting),
                                                      .ScanBaudRate = c.moduleSetting})
                     : std::nullopt;
    test::WriteRegistryFile(settingsFile(), {{kPort, module_->DevicePath()}}, remembered);
    settingsBefore_ = test::FileBytes(settingsFile());
  }

  const StopCase& Case() const { return std::get<0>(GetParam()); }
  int SignalSent() const { return std::get<1>(GetParam()); }
  std::filesystem::path settingsFile() const { return home_.path() / "VORDA" / "KORVEL_Tools.reg"; }

  test::TempDir home_;
  std::unique_ptr<sim::ModuleSimulator> module_;
  std::string settingsBefore_;
};

TEST_P(CliStop, StopsBetweenTransactionsAndLeavesEverythingAsItWas) {
  const StopCase& c = Case();
  const std::string& device = module_->DevicePath();
  const auto lineBefore = test::SetUnusualLineState(device);
  ASSERT_TRUE(lineBefore);

  test::CliProcess cli(c.arguments, home_.path());
  ASSERT_TRUE(module_->WaitForFrames(c.framesBeforeSignal, 10s));
  const std::size_t framesAtSignal = module_->Frames().size();
  const auto signalled = std::chrono::steady_clock::now();
  cli.Signal(SignalSent());
  const CliResult result = cli.Finish(10s);

  EXPECT_EQ(result.status, 130) << result.err;
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, kStopLimit);
  if (HasArgument(c.arguments, "--json")) {
    ASSERT_FALSE(Lines(result.out).empty());
    EXPECT_EQ(Lines(result.out).back(), R"({"command":")" + CommandName(c.arguments) +
                                            R"(","ok":false,"message":"interrupted",)"
                                            R"("error":"interrupted"})");
  } else {
    for (const std::string& line : Lines(result.out))
      EXPECT_TRUE(line.ends_with(std::string("  ") + kCard)) << "only the cards read: " << line;
  }
  EXPECT_TRUE(result.err.ends_with("korvel-cli: interrupted\n")) << result.err;

  // The line as the test left it, and free for the next program.
  EXPECT_EQ(test::LineStateOf(device), lineBefore);
  std::string why;
  EXPECT_TRUE(test::DeviceFree(device, why)) << why;

  // Only whole frames, and none begun after the stop but the exchange it was waiting on
  // (with the command that follows a presence check at once).
  const std::vector<sim::ReceivedFrame> frames = module_->Frames();
  EXPECT_LE(frames.size(), framesAtSignal + 2);
  for (const sim::ReceivedFrame& frame : frames)
    EXPECT_TRUE(frame.checksumOk) << test::CommandOf(frame);

  // The settings file whole: as it was, or with the complete new scan values.
  if (c.saved) {
    ToolSettings settings;
    std::int32_t language = 0;
    LoadSettings(settingsFile(), settings, language);
    EXPECT_EQ(
        (test::StoredScan{settings.ScanCommNo, settings.ScanBaudRateNo, settings.ScanBaudRate}),
        *c.saved);
  } else {
    EXPECT_EQ(test::FileBytes(settingsFile()), settingsBefore_);
  }
  EXPECT_FALSE(std::filesystem::exists(settingsFile().string() + ".tmp"));

  module_->SetFaults({});
  const CliResult next =
      test::RunCli({"info", "--port", "4", "--setting", c.moduleSetting}, home_.path());
  EXPECT_EQ(next.status, 0) << "the port opens again: " << next.err;
}

// The same commands stopped at a moment the test does not choose: wherever the signal lands,
// the command ends as it would have or as a stop, never in between.
class CliStopAtRandom : public CliStop {};

TEST_P(CliStopAtRandom, LeavesThePortAndTheSettingsWhole) {
  const StopCase& c = Case();
  const std::string& device = module_->DevicePath();
  const auto lineBefore = test::SetUnusualLineState(device);
  ASSERT_TRUE(lineBefore);
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 draw(seed);
  const auto wait = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(draw));

  test::CliProcess cli(c.arguments, home_.path());
  std::this_thread::sleep_for(wait);
  cli.Signal(SignalSent());
  const CliResult result = cli.Finish(20s);

  // Killed by the signal only before the program could catch it: then it had sent nothing.
  if (result.status == -1)
    EXPECT_TRUE(module_->Frames().empty()) << "after " << wait.count() << " ms";
  else
    EXPECT_TRUE(result.status == 0 || result.status == 1 || result.status == 130)
        << result.status << " after " << wait.count() << " ms: " << result.err;
  EXPECT_EQ(test::LineStateOf(device), lineBefore) << "after " << wait.count() << " ms";
  std::string why;
  EXPECT_TRUE(test::DeviceFree(device, why)) << why;
  for (const sim::ReceivedFrame& frame : module_->Frames())
    EXPECT_TRUE(frame.checksumOk) << test::CommandOf(frame);
  const std::string after = test::FileBytes(settingsFile());
  if (after != settingsBefore_) {
    ASSERT_TRUE(c.saved) << "only a scan that found the module saves";
    ToolSettings settings;
    std::int32_t language = 0;
    LoadSettings(settingsFile(), settings, language);
    EXPECT_EQ(
        (test::StoredScan{settings.ScanCommNo, settings.ScanBaudRateNo, settings.ScanBaudRate}),
        *c.saved);
  }
  EXPECT_FALSE(std::filesystem::exists(settingsFile().string() + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(Commands, CliStopAtRandom,
                         testing::Combine(testing::ValuesIn(kCases), testing::Values(SIGINT)),
                         [](const testing::TestParamInfo<std::tuple<StopCase, int>>& info) {
                           return std::string(std::get<0>(info.param).name);
                         });

INSTANTIATE_TEST_SUITE_P(Commands, CliStop,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const testing::TestParamInfo<std::tuple<StopCase, int>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == SIGINT    ? "_SIGINT"
                                   : std::get<1>(info.param) == SIGTERM ? "_SIGTERM"
                                                                        : "_SIGHUP");
                         });

}  // namespace
}  // namespace korvel
