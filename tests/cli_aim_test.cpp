// korvel-cli aimed at one module of several, as benches of a production line use it: each
// command on the module its --port, --device, --setting and --serial name, never on another,
// and the remembered port left as it was; two commands at once on two ports, and on one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using test::CliResult;

// Runs the command line tool as a separate process against two simulated modules that differ in
// serial number and setting. The fixture starts both, writes a settings file that maps ports 3 and
// 5 to their devices and remembers port 5, and keeps the file's bytes. A test then gives a command
// line and judges it by the exit status, the two outputs and the exact commands that reached each
// simulator. The table of cases runs one command at a time, and the tests after it start two
// processes together to see how they share ports and the settings file.
constexpr char kCard[] = "0A1B2C3D";
constexpr char kClear[] = "F06********************************";
// The bench's two modules: COM3 at the default setting, COM5 at another one, remembered.
const test::StoredScan kRememberedOn5{
    .ScanCommNo = 5, .ScanBaudRateNo = 6, .ScanBaudRate = "38400,n,8,1"};

// Builds the list a search for the setting leaves behind: the unanswered attempts and the answered
// one, followed by the rest. Repeated("S01", 2, {"V01"}) is S01, S01, V01.
Texts Repeated(const std::string& command, std::size_t times, const Texts& then) {
  Texts commands(times, command);
  commands.insert(commands.end(), then.begin(), then.end());
  return commands;
}

// Both modules carry the same card, so the serial number, the setting and the device tell them
// apart.
std::unique_ptr<sim::ModuleSimulator> StartModule(const char* serial, const char* setting) {
  sim::ModuleContent content;
  content.serial = serial;
  content.setting = setting;
  content.card = kCard;
  return sim::ModuleSimulator::Start(content);
}

class CliOnABench : public testing::Test {
 protected:
  CliOnABench()
      : com3_(StartModule("AAAA0003", "19200,e,8,1")),
        com5_(StartModule("BBBB0005", "38400,n,8,1")) {}
  void SetUp() override {
    // Checked here and not in the constructor, because a fatal assertion cannot be used in a
    // constructor, and one that fails in SetUp keeps the test body from running.
    ASSERT_TRUE(com3_ && com5_);
    // Port 5 is the remembered one, so a command meant for COM3 that ignored its options would
    // show up in the commands of COM5.
    test::WriteRegistryFile(settingsFile(), {{3, com3_->DevicePath()}, {5, com5_->DevicePath()}},
                            kRememberedOn5);
    // Taken after the file is written and before a command runs, so a later difference comes from
    // the tool.
    settingsBefore_ = test::FileBytes(settingsFile());
  }
  std::filesystem::path settingsFile() const { return home_.path() / "VORDA" / "KORVEL_Tools.reg"; }
  // `text` with "{com3}" and "{com5}" standing for the modules' devices.
  std::string WithDevices(std::string text) const {
    for (const auto& [name, device] :
         {std::pair{std::string("{com3}"), com3_->DevicePath()}, {"{com5}", com5_->DevicePath()}}) {
      // Searches from the start again after each replacement, until the name is gone from the
      // text.
      for (auto at = text.find(name); at != std::string::npos; at = text.find(name))
        text.replace(at, name.size(), device);
    }
    return text;
  }
  // For one command at a time. The tests of two commands at once use CliProcess, which lets the
  // second start before the first has ended.
  CliResult Run(Texts arguments) {
    for (std::string& argument : arguments)
      argument = WithDevices(argument);
    return test::RunCli(arguments, home_.path());
  }

  test::TempDir home_;
  std::unique_ptr<sim::ModuleSimulator> com3_;
  std::unique_ptr<sim::ModuleSimulator> com5_;
  std::string settingsBefore_;
};

struct AimCase {
  const char* name;
  // The table of cases is built before a fixture exists, when the device paths are not known yet,
  // so they are filled in when the case runs.
  Texts arguments;  // "{com3}" and "{com5}" stand for the devices
  int status;
  Texts outputHas;       // each somewhere on standard output
  const char* errorHas;  // "" when anything may be there
  Texts com3;            // the commands each module received
  Texts com5;
};

void PrintTo(const AimCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second testing::Test base beside the one CliOnABench already has.
class CliAimedAtOneModule : public CliOnABench, public testing::WithParamInterface<AimCase> {};

TEST_P(CliAimedAtOneModule, ReachesThatModuleAloneAndKeepsTheRememberedPort) {
  const AimCase& c = GetParam();
  const CliResult result = Run(c.arguments);

  EXPECT_EQ(result.status, c.status) << result.err;
  // The texts are looked for one by one, and their order in the output is not checked.
  for (const std::string& text : c.outputHas)
    EXPECT_NE(result.out.find(WithDevices(text)), std::string::npos) << text << "\n" << result.out;
  EXPECT_NE(result.err.find(WithDevices(c.errorHas)), std::string::npos) << result.err;
  // Whole lists are compared, so an extra, missing or misplaced command fails. An empty list shows
  // that the other module was left alone.
  EXPECT_EQ(test::Commands(*com3_), c.com3);
  EXPECT_EQ(test::Commands(*com5_), c.com5);
  // Holds for failed commands as well as successful ones: the file must be the same to the byte.
  EXPECT_EQ(test::FileBytes(settingsFile()), settingsBefore_);
}

// Numbers behind the expected commands: 38400,n,8,1 has six settings before it, so 6 * 2
// unanswered attempts and one answered make 13 S01. 19200,e,8,1 has five, which makes 11, and a
// clear with a serial number then sends one more S01 to check the module before it clears. Reading
// one card takes two A00F, one to start and one for the card. The simulators also list commands
// sent at a setting they do not answer to, as the two S01 of the locked scan show.
INSTANTIATE_TEST_SUITE_P(
    Bench, CliAimedAtOneModule,
    testing::Values(
        AimCase{.name = "ClearByPortSettingAndSerial",
                .arguments = {"--json", "clear", "--yes", "--port", "3", "--setting", "19200,e,8,1",
                              "--serial", "AAAA0003"},
                .status = 0,
                .outputHas = {R"({"command":"clear","ok":true,"port":3,"device":"{com3}",)"
                              R"("setting":"19200,e,8,1","serial":"AAAA0003",)"},
                .errorHas = "",
                .com3 = {"S01", kClear},
                .com5 = {}},
        AimCase{.name = "ClearOfAnotherSerialSendsNoClear",
                .arguments = {"clear", "--yes", "--port", "5", "--setting", "38400,n,8,1",
                              "--serial", "AAAA0003"},
                .status = 1,
                .outputHas = {},
                .errorHas = "COM5 ({com5}) holds the module BBBB0005, not AAAA0003",
                .com3 = {},
                .com5 = {"S01"}},
        AimCase{.name = "SetBaudOfAnotherSerialSendsNoBaudRate",
                .arguments = {"--json", "set-baud", "9600,n,8,1", "--port", "5", "--setting",
                              "38400,n,8,1", "--serial", "AAAA0003"},
                .status = 1,
                .outputHas = {R"({"command":"set-baud","ok":false,"message":)",
                              R"("error":"COM5 ({com5}) holds the module BBBB0005, not AAAA0003)"},
                .errorHas = "nothing more was sent to it",
                .com3 = {},
                .com5 = {"S01"}},
        AimCase{.name = "ReadCardsOfAnotherSerialReadsNone",
                .arguments = {"read-cards", "--count", "1", "--port", "3", "--setting",
                              "19200,e,8,1", "--serial", "BBBB0005"},
                .status = 1,
                .outputHas = {},
                .errorHas = "holds the module AAAA0003, not BBBB0005",
                .com3 = {"S01"},
                .com5 = {}},
        // Six settings come before 38400,n,8,1 in the table: two attempts each, unanswered.
        AimCase{.name = "InfoOnAPortFindsItsSetting",
                .arguments = {"--json", "info", "--port", "5"},
                .status = 0,
                .outputHas = {R"({"command":"info","ok":true,"port":5,"device":"{com5}",)"
                              R"("setting":"38400,n,8,1","serial":"BBBB0005",)"},
                .errorHas = "",
                .com3 = {},
                .com5 = Repeated("S01", 13, {"V01", "G06"})},
        AimCase{.name = "ClearOnAPortWithItsSerialFindsTheSettingFirst",
                .arguments = {"clear", "--yes", "--port", "3", "--serial", "AAAA0003"},
                .status = 0,
                .outputHas = {"Clear Customer Register Ok\n",
                              "COM3 ({com3}) 19200,e,8,1, module AAAA0003\n"},
                .errorHas = "",
                .com3 = Repeated("S01", 11, {"S01", kClear}),
                .com5 = {}},
        AimCase{.name = "ReadCardsOnADeviceNoPortMaps",
                .arguments = {"--json", "read-cards", "--count", "1", "--device", "{com3}",
                              "--setting", "19200,e,8,1"},
                .status = 0,
                .outputHas = {R"({"card":"0A1B2C3D",)",
                              R"({"command":"read-cards","ok":true,"port":null,"device":"{com3}",)"
                              R"("setting":"19200,e,8,1","serial":null,"cards":1,)"},
                .errorHas = "",
                .com3 = {"A00F", "A00F"},
                .com5 = {}},
        // Shown, and journaled, by the device it opened, never as "#0".
        AimCase{.name = "InfoOnADeviceNoPortMapsNamesIt",
                .arguments = {"info", "--device", "{com3}", "--setting", "19200,e,8,1"},
                .status = 0,
                .outputHas = {"Get Module Info Ok. (COM : {com3})\n"},
                .errorHas = "",
                .com3 = {"S01", "V01", "G06"},
                .com5 = {}},
        AimCase{.name = "WithoutOptionsTheRememberedPort",
                .arguments = {"clear", "--yes"},
                .status = 0,
                .outputHas = {"Clear Customer Register Ok\n"},
                .errorHas = "",
                .com3 = {},
                .com5 = {"S01", kClear}},
        AimCase{.name = "ALockedScanSaysWhatItTried",
                .arguments = {"scan", "--port", "3"},
                .status = 1,
                .outputHas = {},
                .errorHas = "only 38400,n,8,1 was tried (the remembered setting); "
                            "'korvel-cli scan --no-lock' tries all twelve",
                .com3 = {"S01", "S01"},
                .com5 = {}}),
    [](const testing::TestParamInfo<AimCase>& info) { return std::string(info.param.name); });

// A serial number beyond ASCII is compared as typed with the characters the module's bytes
// show: its Latin-1 bytes 0xC4 0xD6 0xDC are "ÄÖÜ" in every output, and "ÄÖÜ" typed is them.
TEST(CliSerialBeyondAscii, IsComparedAsTheToolShowsIt) {
  sim::ModuleContent content;
  // The literal is split because a hex escape takes in as many hex digits as follow: \xDC01 would
  // be read as one number too large for a char.
  content.serial =
      "KV5\xC4\xD6\xDC"
      "01";
  content.setting = "19200,e,8,1";
  const std::unique_ptr<sim::ModuleSimulator> module = sim::ModuleSimulator::Start(content);
  ASSERT_TRUE(module);
  const test::TempDir home;
  // Both calls share one home, so the journal asked for at the end holds the two runs. The device
  // is named directly, so no port map is needed.
  const auto info = [&](const std::string& serial) {
    return test::RunCli({"--json", "info", "--device", module->DevicePath(), "--setting",
                         "19200,e,8,1", "--serial", serial},
                        home.path());
  };

  const CliResult same = info("KV5ÄÖÜ01");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find(R"("serial":"KV5ÄÖÜ01")"), std::string::npos) << same.out;
  // The euro sign and the two ideographs have no Latin-1 byte, so no serial number could match.
  // The message must still repeat them as they were typed.
  const CliResult other = info("Ä€漢字");
  EXPECT_EQ(other.status, 1) << other.err;
  EXPECT_NE(other.err.find("holds the module KV5ÄÖÜ01, not Ä€漢字: nothing more was sent to it"),
            std::string::npos)
      << other.err;
  // The simulator's list covers both runs: three commands from the one whose serial number
  // matched, then a single S01, after which the other one stopped.
  EXPECT_EQ(test::Commands(*module), (Texts{"S01", "V01", "G06", "S01"}));
  // The journal finds both by the serial as typed.
  const CliResult journal = test::RunCli({"journal", "--serial", "KV5ÄÖÜ01"}, home.path());
  EXPECT_EQ(journal.status, 0) << journal.err;
  // One line in the output for each info run, the refused one included.
  EXPECT_EQ(std::count(journal.out.begin(), journal.out.end(), '\n'), 2) << journal.out;
}

TEST_F(CliOnABench, TwoCommandsOnTwoPortsRunSideBySide) {
  test::CliProcess cards({"read-cards", "--count", "3", "--port", "3", "--setting", "19200,e,8,1"},
                         home_.path());
  // Started before the first process is waited for, so the two can overlap.
  test::CliProcess info({"info", "--port", "5", "--setting", "38400,n,8,1"}, home_.path());
  const CliResult read = cards.Finish(20s);
  const CliResult shown = info.Finish(20s);

  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("S/N : BBBB0005"), std::string::npos) << shown.out;
  // One A00F to start and three for the three cards.
  EXPECT_EQ(test::Commands(*com3_), Texts(4, "A00F"));
  EXPECT_EQ(test::Commands(*com5_), (Texts{"S01", "V01", "G06"}));
}

TEST_F(CliOnABench, TwoScansSavingAtOnceLeaveOneWholeRecordAndThePortMap) {
  // Writes the file again without a remembered scan. The fixture's record names COM5 with its
  // right setting, and would satisfy the check below even if neither scan had saved.
  test::WriteRegistryFile(settingsFile(), {{3, com3_->DevicePath()}, {5, com5_->DevicePath()}},
                          std::nullopt);
  test::CliProcess first({"scan", "--port", "3", "--no-lock"}, home_.path());
  test::CliProcess second({"scan", "--port", "5", "--no-lock"}, home_.path());
  const CliResult one = first.Finish(30s);
  const CliResult other = second.Finish(30s);

  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(other.status, 0) << other.err;
  ToolSettings saved;
  // LoadSettings needs somewhere to put the language, which this test does not look at.
  std::int32_t language = 0;
  LoadSettings(settingsFile(), saved, language);
  // Which scan saves last is open, so either record will do, but its three fields must belong
  // together: COM3 with 38400,n,8,1 would be a mixture and matches neither.
  const bool com3 =
      saved.ScanCommNo == 3 && saved.ScanBaudRate == "19200,e,8,1" && saved.ScanBaudRateNo == 5;
  const bool com5 =
      saved.ScanCommNo == 5 && saved.ScanBaudRate == "38400,n,8,1" && saved.ScanBaudRateNo == 6;
  EXPECT_TRUE(com3 || com5) << test::FileBytes(settingsFile());
  // Both devices must still be in the port map after the two saves, whichever record won.
  EXPECT_NE(test::FileBytes(settingsFile()).find(com3_->DevicePath()), std::string::npos);
  EXPECT_NE(test::FileBytes(settingsFile()).find(com5_->DevicePath()), std::string::npos);
}

TEST_F(CliOnABench, TheSecondCommandOnOnePortFindsItBusy) {
  // Given no --count, so it goes on reading and holds the port until the signal below.
  test::CliProcess cards({"read-cards", "--port", "3", "--setting", "19200,e,8,1"}, home_.path());
  // A card on the output proves that the port is open and in use. Without this wait the second
  // command could get there first.
  ASSERT_TRUE(cards.WaitForOutput("  0A1B2C3D\n", 10s));
  const CliResult second = Run({"info", "--port", "3", "--setting", "19200,e,8,1"});
  // Ends the endless reader before the checks, so it is gone even when one of them fails.
  cards.Signal(SIGTERM);
  cards.Finish(10s);

  EXPECT_EQ(second.status, 1);
  // The text looked for stops before the process number, which differs from run to run.
  EXPECT_NE(second.err.find(WithDevices("COM3 ({com3}): busy, held by korvel-cli (pid ")),
            std::string::npos)
      << second.err;
  // The refused info would have begun with S01, so finding nothing but A00F shows that it sent
  // nothing to the module.
  for (const std::string& command : test::Commands(*com3_))
    EXPECT_EQ(command, "A00F");
}

}  // namespace
}  // namespace korvel
