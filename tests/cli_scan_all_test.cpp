// korvel-cli scan --all on a bench of several modules: every port swept at once, each
// module found at its own setting with exactly the frames the sweep sends it, a busy port
// and a missing one passed over, and nothing remembered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/run.h"
#include "core/operation_timing.h"
#include "link/link_timing.h"
#include "platform/fds/unique_fd.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using test::CliResult;

// The three modules' own settings, indexes in the line-setting table.
constexpr int kCom2Setting = 1;   // 4800,e,8,1
constexpr int kCom7Setting = 3;   // 9600,e,8,1
constexpr int kCom12Setting = 6;  // 38400,n,8,1

using test::FloorOf;
using test::Informed;
using test::Probes;
using test::SettingText;
using test::SweptTo;
using test::WireOf;

// The remembered port is 12 in every test here, and the index and text of the setting agree with
// each other. Index 5 is the setting of none of the bench's modules (1, 3 and 6), so a run that
// finds them from there cannot have relied on the remembered setting.
test::StoredScan Remembering(int index) {
  return {.ScanCommNo = 12, .ScanBaudRateNo = index, .ScanBaudRate = SettingText(index)};
}

// The result can be null when a simulator does not start; Remember checks for that before any
// device path is used.
std::unique_ptr<sim::ModuleSimulator> StartModule(const char* serial, int setting) {
  sim::ModuleContent content;
  content.serial = serial;
  content.setting = SettingText(setting);
  return sim::ModuleSimulator::Start(content);
}

// Three modules on COM2, COM7 and COM12 at three settings; COM4 a module another program
// holds; COM9 a device that is not there; no other port has a device.
class ScanAllOnABench : public testing::Test {
 protected:
  // COM4 has the same setting as COM2, so its module could answer a sweep. That makes its empty
  // frame list evidence that the held port was left alone. The ASSERT macros return from the
  // function and cannot be used in a constructor, so the check of the four pointers waits for
  // Remember.
  ScanAllOnABench()
      : com2_(StartModule("AAAA0002", kCom2Setting)),
        com4_(StartModule("DDDD0004", kCom2Setting)),
        com7_(StartModule("BBBB0007", kCom7Setting)),
        com12_(StartModule("CCCC0012", kCom12Setting)) {}
  // Each test calls this before it runs the command. It writes the port map and the remembered
  // scan, keeps the file's bytes for the later comparison, and then takes COM4.
  void Remember(const test::StoredScan& scan) {
    ASSERT_TRUE(com2_ && com4_ && com7_ && com12_);
    test::WriteRegistryFile(settingsFile(),
                            {{2, com2_->DevicePath()},
                             {4, com4_->DevicePath()},
                             {7, com7_->DevicePath()},
                             {9, "/dev/korvel-no-such-tty"},
                             {12, com12_->DevicePath()}},
                            scan);
    // Taken after the file is written and before the command runs, so a later difference can only
    // come from the run.
    settingsBefore_ = test::FileBytes(settingsFile());
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test, and
    // O_NONBLOCK keeps the open from waiting for a carrier. The flock belongs to this open file,
    // so it lasts only while holder_ stays open. LOCK_NB makes a lock that is already taken fail
    // the test at once instead of hanging it.
    holder_ = UniqueFd(::open(com4_->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_EQ(::flock(holder_.get(), LOCK_EX | LOCK_NB), 0);
  }
  std::filesystem::path settingsFile() const { return home_.path() / "VORDA" / "KORVEL_Tools.reg"; }
  // `text` with "{com2}", "{com4}", "{com7}" and "{com12}" standing for the devices.
  std::string WithDevices(std::string text) const {
    // The device paths exist only once the simulators run, while the case table is built before
    // any fixture, so the cases carry placeholders that are filled in here.
    const std::map<std::string, std::string> devices = {{"{com2}", com2_->DevicePath()},
                                                        {"{com4}", com4_->DevicePath()},
                                                        {"{com7}", com7_->DevicePath()},
                                                        {"{com12}", com12_->DevicePath()}};
    // The search restarts at the beginning after each replacement and ends when the placeholder is
    // gone, so a device path must not contain the placeholder it replaces.
    for (const auto& [name, device] : devices) {
      for (auto at = text.find(name); at != std::string::npos; at = text.find(name))
        text.replace(at, name.size(), device);
    }
    return text;
  }
  CliResult Run(const Texts& arguments) { return test::RunCli(arguments, home_.path()); }

  test::TempDir home_;
  std::unique_ptr<sim::ModuleSimulator> com2_;
  std::unique_ptr<sim::ModuleSimulator> com4_;
  std::unique_ptr<sim::ModuleSimulator> com7_;
  std::unique_ptr<sim::ModuleSimulator> com12_;
  // Declared after the simulators, so it is destroyed first: the lock on COM4 is released before
  // the module behind it goes away.
  UniqueFd holder_;
  std::string settingsBefore_;
};

struct AllCase {
  const char* name;
  test::StoredScan remembered;
  Texts arguments;
  int status;
  // Each text is searched for from one character past the start of the match before it, so
  // neighbouring texts may share characters, such as the newline that ends one block and begins
  // the next text.
  Texts outputHas;          // in this order; "{com2}" and the like stand for the devices
  // A module's text block is six lines, counting the blank one that ends it, so three modules and
  // the summary give 3 * 6 + 1 = 19. In JSON each module is one line, so the same bench gives 3 +
  // 1 = 4.
  std::size_t lines;        // on standard output
  const char* errorHas;     // "" when anything may be there
  Texts com2, com7, com12;  // "S01 4800,e,8,1": each frame and the setting it came at
  bool sideBySide;          // sooner than the ports' sweeps one after another
};

void PrintTo(const AllCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture itself has no parameter, so the plain TEST_F tests below can share it; the parameter
// is added only here.
class ScanAllCases : public ScanAllOnABench, public testing::WithParamInterface<AllCase> {};

TEST_P(ScanAllCases, SweepsEveryPortAtOnceAndRemembersNothing) {
  const AllCase& c = GetParam();
  Remember(c.remembered);
  const CliResult result = Run(c.arguments);

  EXPECT_EQ(result.status, c.status) << result.err;
  std::size_t from = 0;
  for (const std::string& text : c.outputHas) {
    const auto at = result.out.find(WithDevices(text), from);
    EXPECT_NE(at, std::string::npos) << text << "\n" << result.out;
    // A missing text leaves the start where it was, so the texts after it are still checked and
    // reported on their own.
    from = at == std::string::npos ? from : at + 1;
  }
  // The exact count catches output that the ordered search would pass over, such as a block for a
  // port that should have stayed silent.
  EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')),
            c.lines)
      << result.out;
  // An empty errorHas is found at position 0, so such a case accepts whatever is on standard
  // error.
  EXPECT_NE(result.err.find(WithDevices(c.errorHas)), std::string::npos) << result.err;
  // The whole lists are compared, so an extra, missing or reordered frame, or one sent at another
  // setting, fails the case.
  EXPECT_EQ(WireOf(*com2_), c.com2);
  EXPECT_EQ(WireOf(*com7_), c.com7);
  EXPECT_EQ(WireOf(*com12_), c.com12);
  EXPECT_TRUE(com4_->Frames().empty());
  EXPECT_EQ(test::FileBytes(settingsFile()), settingsBefore_);
  // The ports may overlap in time, but the run cannot end before its longest sweep. With
  // sideBySide set it must also take less than the three sweeps added together, which a run going
  // port by port could not do.
  const auto slowest = std::max({FloorOf(c.com2), FloorOf(c.com7), FloorOf(c.com12)});
  EXPECT_GE(result.took, slowest);
  if (c.sideBySide) {
    EXPECT_LT(result.took, FloorOf(c.com2) + FloorOf(c.com7) + FloorOf(c.com12));
  }
}

// With --no-lock each module is swept up to its own setting. Without it only the remembered index
// is tried: at 3 just COM7 answers, while COM2 and COM12 get the probes and nothing more, and at
// 10 no module answers and the status is 1. The usage error has to come before any port is
// touched, so all three frame lists are empty. The holder named in the busy message is this test
// program, as it is the one that locked COM4; the name is 15 characters long, where Linux cuts a
// process name.
INSTANTIATE_TEST_SUITE_P(
    Bench, ScanAllCases,
    testing::Values(
        AllCase{.name = "UnlockedFindsEachModuleAtItsOwnSetting",
                .remembered = Remembering(5),
                .arguments = {"scan", "--all", "--no-lock"},
                .status = 0,
                .outputHas = {"Get Module Info Ok. (COM : #2)\nCOM2 ({com2}) 4800,e,8,1\n"
                              "S/N : AAAA0002\nVER : KORVEL V5 R1.07 \n"
                              "Customer : VORDA DEMO CUSTOMER 0000000042\n\n",
                              "Get Module Info Ok. (COM : #7)\nCOM7 ({com7}) 9600,e,8,1\n"
                              "S/N : BBBB0007\n",
                              "Get Module Info Ok. (COM : #12)\nCOM12 ({com12}) 38400,n,8,1\n"
                              "S/N : CCCC0012\n",
                              "\nFound 3 modules (COM2, COM7, COM12); the remembered port and "
                              "setting stay as they were\n"},
                .lines = 3 * 6 + 1,
                .errorHas = "korvel-cli: COM4 ({com4}): busy, held by cli_process_tes (pid ",
                .com2 = SweptTo(kCom2Setting),
                .com7 = SweptTo(kCom7Setting),
                .com12 = SweptTo(kCom12Setting),
                .sideBySide = true},
        AllCase{.name = "JsonGivesAnObjectPerModuleThenTheSummary",
                .remembered = Remembering(5),
                .arguments = {"--json", "scan", "--all", "--no-lock"},
                .status = 0,
                .outputHas = {R"({"command":"scan","ok":true,"port":2,"device":"{com2}",)"
                              R"("setting":"4800,e,8,1","serial":"AAAA0002",)"
                              R"("version":"KORVEL V5 R1.07 ",)"
                              R"("customer":"VORDA DEMO CUSTOMER 0000000042",)",
                              R"({"command":"scan","ok":true,"port":7,"device":"{com7}",)"
                              R"("setting":"9600,e,8,1","serial":"BBBB0007",)",
                              R"({"command":"scan","ok":true,"port":12,"device":"{com12}",)"
                              R"("setting":"38400,n,8,1","serial":"CCCC0012",)",
                              "\n"
                              R"({"command":"scan","ok":true,"all":true,"found":3,)"
                              R"("ports":[2,7,12]})"
                              "\n"},
                .lines = 4,
                .errorHas = "COM4 ({com4}): busy",
                .com2 = SweptTo(kCom2Setting),
                .com7 = SweptTo(kCom7Setting),
                .com12 = SweptTo(kCom12Setting),
                .sideBySide = false},
        AllCase{.name = "LockedTriesTheRememberedSettingAlone",
                .remembered = Remembering(kCom7Setting),
                .arguments = {"scan", "--all"},
                .status = 0,
                .outputHas = {"Get Module Info Ok. (COM : #7)\nCOM7 ({com7}) 9600,e,8,1\n",
                              "Found 1 module (COM7);"},
                .lines = 6 + 1,
                .errorHas = "",
                .com2 = Probes({kCom7Setting}),
                .com7 = Informed(kCom7Setting),
                .com12 = Probes({kCom7Setting}),
                .sideBySide = false},
        AllCase{.name = "NoneAnswersAtTheRememberedSetting",
                .remembered = Remembering(10),
                .arguments = {"--json", "scan", "--all"},
                .status = 1,
                .outputHas = {R"({"command":"scan","ok":false,"message":"Module Not Find",)"
                              R"("error":"COM4 ({com4}): busy, held by cli_process_tes (pid )",
                              "; only 115200,n,8,1 was tried (the remembered setting)"},
                .lines = 1,
                .errorHas = "korvel-cli: only 115200,n,8,1 was tried (the remembered setting); "
                            "'korvel-cli scan --all --no-lock' tries all twelve\n"
                            "korvel-cli: Module Not Find\n",
                .com2 = Probes({10}),
                .com7 = Probes({10}),
                .com12 = Probes({10}),
                .sideBySide = false},
        AllCase{.name = "WithAPortIsAUsageError",
                .remembered = Remembering(5),
                .arguments = {"scan", "--all", "--port", "7"},
                .status = 2,
                .outputHas = {},
                .lines = 0,
                .errorHas = "--all tries every port and --port one of them",
                .com2 = {},
                .com7 = {},
                .com12 = {},
                .sideBySide = false}),
    [](const testing::TestParamInfo<AllCase>& info) { return std::string(info.param.name); });

// Trace lines from ports that run side by side: each whole, each marked with its port, and
// each port's own frames under its mark.
TEST_F(ScanAllOnABench, TraceLinesAreWholeAndMarkedWithTheirPort) {
  // Index 3 without --no-lock keeps the run to one setting per port, so the number of frames sent
  // is small and known.
  Remember(Remembering(kCom7Setting));
  const CliResult result = Run({"--trace", "scan", "--all"});
  ASSERT_EQ(result.status, 0) << result.err;

  // Both patterns must match the entire line, so a line with another port's text mixed into it
  // matches neither and fails below.
  const std::regex frame(R"(COM(\d+) \d+ ms ([<>])( [0-9A-F]{2})+)");
  const std::regex refusal(R"(COM(\d+) \S+: .+)");
  std::map<std::string, int> sent;
  std::istringstream lines(result.err);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, frame)) {
      // Received frames are only checked for their form; the count is of frames sent.
      if (match[2] == ">")
        ++sent[match[1]];
    } else {
      EXPECT_TRUE(line.starts_with("korvel-cli: ") || std::regex_match(line, refusal)) << line;
    }
  }
  // COM7's module answers and gets three frames, the other two ports get two each. Comparing the
  // whole map also shows that no frame was sent under another mark, such as that of the busy COM4
  // or the absent COM9.
  EXPECT_EQ(sent, (std::map<std::string, int>{{"2", 2}, {"7", 3}, {"12", 2}})) << result.err;
}

// The settings folder of korvel-cli run in this process, for as long as this lives.
class ConfigHome {
 public:
  // The old value is copied into a string before setenv, since the pointer from getenv may no
  // longer be valid afterwards. The variable belongs to the whole process, so later tests would
  // see this folder if it were not put back.
  explicit ConfigHome(const std::filesystem::path& home) {
    if (const char* before = ::getenv("XDG_CONFIG_HOME"))
      before_ = before;
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  }
  ~ConfigHome() {
    if (before_)
      ::setenv("XDG_CONFIG_HOME", before_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  // A copy would restore the variable a second time, and possibly too early.
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

 private:
  // Empty when the variable was not set, in which case the destructor removes it instead of
  // leaving it set to an empty text.
  std::optional<std::string> before_;
};

// A run asked to stop (Ctrl-C) as soon as it starts: each port finishes the setting it is at
// and opens no other, so it ends long before a sweep of all twelve would.
TEST_F(ScanAllOnABench, AStopEndsEveryPortAfterTheSettingItIsAt) {
  Remember(Remembering(5));
  const ConfigHome config(home_.path());
  // The flag is already set when the run begins, so the test needs no signal and no timing. It is
  // passed straight to cli::Run, which is why this test runs in this process and not through
  // RunCli.
  const volatile std::sig_atomic_t interrupted = 1;
  std::ostringstream out;
  std::ostringstream err;
  const auto start = std::chrono::steady_clock::now();
  cli::Run({.command = cli::Command::Scan, .noLock = true, .all = true}, out, err, interrupted);
  const auto took = std::chrono::steady_clock::now() - start;

  // A sweep starts at 4800,n,8,1, which is the setting of none of the three modules, so none can
  // be found before the stop takes effect. A port may have sent nothing at all, but whatever it
  // sent must be at that first setting.
  for (const auto* module : {com2_.get(), com7_.get(), com12_.get()}) {
    const Texts wire = WireOf(*module);
    EXPECT_LE(wire.size(), 2u);
    for (const std::string& frame : wire)
      EXPECT_EQ(frame, "S01 4800,n,8,1");
  }
  // One setting is all a port should finish, so the time for three leaves room for a slow machine
  // and is still far below a sweep of twelve.
  EXPECT_LT(took, FloorOf(Probes({0, 1, 2})));
  EXPECT_EQ(test::FileBytes(settingsFile()), settingsBefore_);
}

}  // namespace
}  // namespace korvel
