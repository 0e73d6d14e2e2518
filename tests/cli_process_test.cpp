// korvel-cli as a process on simulated modules behind ptys, mapped in its settings file:
// what each command prints, its exit status, and the frames that reached the module.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/fds/unique_fd.h"
#include "platform/port_map.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using test::CliResult;
using test::RunCli;

// Each test leaves its evidence in three places and compares them after the run: the process
// result, the commands the simulator recorded, and the settings file in a temporary home. The
// fixture starts one simulator and writes its pty path into that file as COM4, so
// StartModuleOnCom4 has to run before anything that asks for device(). The CliOnPorts tests build
// their own situations around this, while CliCommands runs a table of command lines on it, with
// COM4 already remembered as the last scan's result.
constexpr std::int32_t kPort = 4;
constexpr char kCard[] = "0A1B2C3D";
// The same three values the scan test expects to find saved, so the table's commands start from
// the state a successful scan leaves behind.
const test::StoredScan kRememberedOn4{
    .ScanCommNo = kPort, .ScanBaudRateNo = 5, .ScanBaudRate = "19200,e,8,1"};

// `text` with every "{device}" replaced by `device`.
std::string WithDevice(std::string text, const std::string& device) {
  // Each round searches from the beginning again, so `device` must not itself contain "{device}"
  // or the loop would not end. The 8 is the length of the placeholder.
  for (auto at = text.find("{device}"); at != std::string::npos; at = text.find("{device}"))
    text.replace(at, 8, device);
  return text;
}

// Members are destroyed in reverse order: the simulator goes first, then the temporary home with
// the settings file.
class CliOnPorts : public testing::Test {
 protected:
  // A module with a card on COM4, mapped in the settings file; remembered when asked.
  void StartModuleOnCom4(std::optional<test::StoredScan> scan) {
    // The line setting is left at the simulator's default, which the tests below expect to be
    // 19200,e,8,1.
    sim::ModuleContent content;
    content.card = kCard;
    module_ = sim::ModuleSimulator::Start(content);
    // Has to stop here when the simulator did not start, because device() in the mapping below
    // dereferences module_.
    ASSERT_TRUE(module_);
    MapPorts({{kPort, device()}}, scan);
  }
  void MapPorts(const std::map<std::int32_t, std::string>& devices,
                std::optional<test::StoredScan> scan) {
    test::WriteRegistryFile(settingsFile(), devices, scan);
  }
  std::filesystem::path settingsFile() const { return home_.path() / "VORDA" / "KORVEL_Tools.reg"; }
  const std::string& device() const { return module_->DevicePath(); }
  // Loads the file anew on each call, so it shows what the finished command left there.
  // LoadSettings also wants a place for the language, which is dropped.
  ToolSettings Saved() const {
    ToolSettings settings;
    std::int32_t language = 0;
    LoadSettings(settingsFile(), settings, language);
    return settings;
  }
  CliResult Run(const Texts& arguments) { return RunCli(arguments, home_.path()); }

  test::TempDir home_;
  std::unique_ptr<sim::ModuleSimulator> module_;
};

TEST_F(CliOnPorts, ScanFindsTheModuleAndRemembersItForTheWindow) {
  // With nothing remembered, the scan has to find COM4 by its sweep.
  StartModuleOnCom4(std::nullopt);
  const CliResult result = Run({"scan"});

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Get Module Info Ok. (COM : #4)\nCOM4 (" + device() +
                            ") 19200,e,8,1\nS/N : KV500123\nVER : KORVEL V5 R1.07 \n"
                            "Customer : VORDA DEMO CUSTOMER 0000000042\n");
  EXPECT_EQ(result.err, "");
  // COM1-COM3 have no device: nothing reaches any port before COM4.
  EXPECT_EQ(test::Commands(*module_), (Texts{"S01", "V01", "G06"}));
  // What the window reads at its next scan, to try COM4 first.
  EXPECT_EQ(Saved().ScanCommNo, kPort);
  EXPECT_EQ(Saved().ScanBaudRateNo, 5);
  EXPECT_EQ(Saved().ScanBaudRate, "19200,e,8,1");
}

TEST_F(CliOnPorts, PortsTellsFreeBusyWithItsHolderAndMissingWithoutSendingAByte) {
  StartModuleOnCom4(std::nullopt);
  // COM5 names a path that does not exist, for the "no device" entry; COM4 is listed again beside
  // it.
  MapPorts({{kPort, device()}, {5, "/dev/korvel-no-such-tty"}}, std::nullopt);
  const std::string com4 = R"({"port":4,"device":")" + device() + R"(","exists":true,)";
  const CliResult free = Run({"ports", "--json"});
  // Declared outside the block so that the result outlives the lock: closing `holder` at the brace
  // releases the port before any check runs.
  std::optional<CliResult> busy;
  {
    // O_NOCTTY keeps the pty from becoming this test's controlling terminal, and O_NONBLOCK keeps
    // the open from waiting for a carrier.
    const UniqueFd holder(::open(device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    // LOCK_NB fails at once instead of hanging if something else has the lock. A failed open is
    // caught here too, since flock refuses descriptor -1.
    ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
    busy = Run({"ports", "--json"});
  }

  EXPECT_EQ(free.status, 0) << free.err;
  EXPECT_NE(free.out.find(com4 + R"("terminal":true,"state":"free","names":[],"driver":null,)"
                                 R"("usb":null,"holders":[]})"),
            std::string::npos)
      << free.out;
  EXPECT_NE(free.out.find(R"({"port":5,"device":"/dev/korvel-no-such-tty","exists":false,)"
                          R"("terminal":null,"state":"no device",)"),
            std::string::npos)
      << free.out;
  // COM1-COM16, then whatever serial devices this machine has that no number maps.
  std::size_t numbered = 0;
  // Compares the 13 characters of {"port":null, at each entry and adds 1 where they differ:
  // {"port":4, counts, an unmapped device with a null port does not.
  for (std::size_t at = free.out.find("{\"port\":"); at != std::string::npos;
       at = free.out.find("{\"port\":", at + 1))
    numbered += free.out.compare(at, 13, "{\"port\":null,") != 0;
  EXPECT_EQ(numbered, 16u) << free.out;
  EXPECT_EQ(busy->status, 0) << busy->err;
  EXPECT_NE(busy->out.find(com4 + R"("terminal":true,"state":"busy",)"), std::string::npos)
      << busy->out;
  // This test holds the port: its own pid is named.
  EXPECT_NE(busy->out.find(R"("holders":[{"pid":)" + std::to_string(::getpid()) + ","),
            std::string::npos)
      << busy->out;
  // Covers both runs, the free one and the busy one.
  EXPECT_TRUE(module_->Frames().empty());
}

TEST_F(CliOnPorts, AssignedPortIsReadBackByTheWindowsMapAndByTheNextCommand) {
  StartModuleOnCom4(std::nullopt);
  const CliResult assigned = Run({"ports", "--assign", "COM9", device()});
  // Built after the assign has finished, and read before the unassign below, so it sees the entry
  // the command wrote.
  const RegistryPortMap map(settingsFile());
  const std::string read = map.DevicePath(9);
  // COM9 and COM4 now lead to the same pty, so the one module answers here under the new number.
  const CliResult info = Run({"info", "--port", "9", "--setting", "19200,e,8,1"});
  // The port is given as a bare 9 here and as COM9 in the assign: both forms are accepted.
  const CliResult unassigned = Run({"--json", "ports", "--unassign", "9"});

  EXPECT_EQ(assigned.status, 0) << assigned.err;
  EXPECT_EQ(assigned.out, "COM9 is now " + device() + "\n");
  EXPECT_EQ(read, device());
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("COM9 (" + device() + ") 19200,e,8,1"), std::string::npos) << info.out;
  EXPECT_EQ(unassigned.out, R"({"command":"ports","ok":true,"port":9,"device":""})"
                            "\n");
  // A new map object, so the check does not depend on whether `map` would read the file a second
  // time.
  EXPECT_EQ(RegistryPortMap(settingsFile()).DevicePath(9), "");
  // The other ports' entries are as they were.
  EXPECT_EQ(RegistryPortMap(settingsFile()).DevicePath(kPort), device());
}

// The table uses designated initializers, which must follow the order of these fields.
struct CommandCase {
  const char* name;
  Texts arguments;
  std::vector<std::string> outputHas;  // in this order; "{device}" stands for the pty
  const char* errorHas;                // "" for no standard error at all
  Texts wire;                          // the commands the module received
};

// googletest finds this by argument lookup and shows a failing case by its name instead of dumping
// its contents.
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

// CliOnPorts already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CliCommands : public CliOnPorts, public testing::WithParamInterface<CommandCase> {};

TEST_P(CliCommands, PrintSendAndSucceed) {
  const CommandCase& c = GetParam();
  StartModuleOnCom4(kRememberedOn4);
  const CliResult result = Run(c.arguments);

  EXPECT_EQ(result.status, 0) << result.err;
  std::size_t from = 0;
  for (const std::string& expected : c.outputHas) {
    // The search resumes at the start of the previous match, not after it, so expected texts may
    // overlap but not go backwards. A miss leaves `from` where it was, and the remaining texts are
    // still looked for.
    const auto at = result.out.find(WithDevice(expected, device()), from);
    EXPECT_NE(at, std::string::npos) << "lacks " << expected << " in\n" << result.out;
    from = at == std::string::npos ? from : at;
  }
  // An empty `errorHas` is the stricter case: standard error must be empty, whereas any other text
  // only has to occur somewhere in it.
  if (std::string(c.errorHas).empty())
    EXPECT_EQ(result.err, "");
  else
    EXPECT_NE(result.err.find(c.errorHas), std::string::npos) << result.err;
  // Compares the whole list, so an extra, repeated or reordered command fails the case. SetBaud,
  // for example, must send S01 and then E017, and the saved setting must still read 19200,e,8,1
  // although the module now runs at 38400.
  EXPECT_EQ(test::Commands(*module_), c.wire);
  // Nothing but a scan's sweep changes what is remembered.
  EXPECT_EQ(Saved().ScanBaudRate, "19200,e,8,1");
}

// Spelled out in full because the recorded commands are compared as exact text.
const char kClear[] = "F06********************************";

// No case passes --setting, so the line setting comes from the remembered scan. --json stands
// before the command in some cases and after it in others, which covers both positions. The raw
// string with the delimiter j is needed because its text contains )" after #4, which would end a
// plain raw string early.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliCommands,
    testing::Values(
        CommandCase{.name = "InfoAsJson",
                    .arguments = {"info", "--json"},
                    .outputHas = {R"({"command":"info","ok":true,"port":4,"device":"{device}",)"
                                  R"("setting":"19200,e,8,1","serial":"KV500123",)"
                                  R"("version":"KORVEL V5 R1.07 ",)"
                                  R"("customer":"VORDA DEMO CUSTOMER 0000000042",)"
                                  R"j("message":"Get Module Info Ok. (COM : #4)"})j"
                                  "\n"},
                    .errorHas = "",
                    .wire = {"S01", "V01", "G06"}},
        CommandCase{.name = "InfoInSimplifiedChineseWithTrace",
                    .arguments = {"--lang", "gb", "--trace", "info"},
                    .outputHas = {"读取模组资讯完成. (串口 : #4)", "序号 : KV500123"},
                    .errorHas = " ms > 0F 53 30 31 35 44 0D",
                    .wire = {"S01", "V01", "G06"}},
        CommandCase{.name = "ScanOnOnePortTakesTheRememberedOneFirst",
                    .arguments = {"scan", "--port", "4", "--json"},
                    .outputHas = {R"({"command":"scan","ok":true,"port":4,)"},
                    .errorHas = "",
                    .wire = {"S01", "V01", "G06"}},
        CommandCase{
            .name = "SetBaudSaysItIsNotSaved",
            .arguments = {"set-baud", "38400,e,8,1"},
            .outputHas = {"Set Module BaudRate Ok\n", "COM4 now runs at 38400,e,8,1; not saved"},
            .errorHas = "",
            .wire = {"S01", "E017"}},
        CommandCase{.name = "ClearAsJson",
                    .arguments = {"--json", "clear", "--yes"},
                    .outputHas = {R"({"command":"clear","ok":true,"port":4,"device":"{device}",)"
                                  R"("setting":"19200,e,8,1","serial":"KV500123",)"
                                  R"("message":"Clear Customer Register Ok"})"
                                  "\n"},
                    .errorHas = "",
                    .wire = {"S01", kClear}},
        CommandCase{
            .name = "ReadTwoCardsAsJson",
            .arguments = {"read-cards", "--count", "2", "--json"},
            .outputHas = {R"({"card":"0A1B2C3D","time":")", R"({"card":"0A1B2C3D",)",
                          R"({"command":"read-cards","ok":true,"port":4,"device":"{device}",)"
                          R"("setting":"19200,e,8,1","serial":null,"cards":2,)"},
            .errorHas = "",
            .wire = {"A00F", "A00F", "A00F"}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
