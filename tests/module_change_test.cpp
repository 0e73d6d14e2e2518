// Set Module Baud Rate and Clear Customer Register through the real window, on a
// module that a scan has found at its remembered port COM3.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTest>
#include <chrono>

#include "tests/support/operation_test_support.h"
#include "tools/module_sim/module_responder.h"

namespace korvel {
namespace {

using test::Shown;
using test::StoredScan;
using test::WindowWatch;
using Texts = std::vector<std::string>;

// Presses the buttons of the real window and checks both ends of the line: the commands and
// settings the module saw, and the messages, stored settings and outcome on the tool's side. Each
// operation is a pair, the presence check "S01" and then the change command, and a failed pair is
// tried once more before the error is shown. ReadyModuleOn has to come first in a test, since the
// operations work on a module that is already found. The shared cases run both operations through
// the same failures.
constexpr std::int32_t kPort = 3;
// Carries the port number in its text, so it has to change together with kPort.
constexpr char kInfoOk[] = "Get Module Info Ok. (COM : #3)";
constexpr char kCustomerBlank[] = "Customer : ******************************";

// Holds the device the way another program would, so the tool cannot open it.
class PortTakenElsewhere {
 public:
  // The lock is taken without waiting, so a port that is still in use fails the check at once and
  // does not hang the test. If the open fails, the descriptor is -1, flock fails as well and the
  // same check reports it.
  explicit PortTakenElsewhere(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  // Closing the descriptor also drops the lock, so the port is free again when the object leaves
  // its scope.
  ~PortTakenElsewhere() { ::close(fd_); }
  // A copy would share the descriptor and close it a second time.
  PortTakenElsewhere(const PortTakenElsewhere&) = delete;
  PortTakenElsewhere& operator=(const PortTakenElsewhere&) = delete;

 private:
  int fd_;
};

using ModuleChange = test::ToolOnPorts;

TEST_F(ModuleChange, BaudRateIndex10SendsE01AAndTheNextOperationUsesItWhileTheFileKeepsTheOld) {
  auto& module = ReadyModuleOn(kPort);
  TfrmModule& f = Form();
  // Read before the press, to show that the change of speed stays in memory: the file must be the
  // same byte for byte afterwards.
  const std::string before = test::FileBytes(registryFile());
  // The command carries the index as one hexadecimal digit after "E01", so 10 is sent as "E01A".
  f.cmbBaudRate->setCurrentIndex(10);
  module.SetFaults(test::InPieces());
  // Has to exist before the press, because it records what the window shows while the operation
  // runs.
  WindowWatch watch(f);
  Click(f.btnBaudRate);

  // Both frames still travel at the old setting; the module changes its speed only after it has
  // taken the command.
  EXPECT_EQ(test::Wire({{kPort, &module}}),
            (Texts{"COM3 S01 19200,e,8,1", "COM3 E01A 19200,e,8,1"}));
  // The change command follows its presence check at once.
  EXPECT_EQ(clock().Pauses(), (std::vector<std::uint32_t>{50}));
  EXPECT_EQ(Shown(watch.messages), (Texts{kInfoOk, "Set Module BaudRate = 115200,n,8,1"}));
  ExpectOutcome(true, "Set Module BaudRate Ok");
  EXPECT_TRUE(watch.sawWindowDisabled);
  // The window is disabled during the change, but the lamp does not blink.
  EXPECT_FALSE(watch.sawBlinking);
  EXPECT_EQ(program().ToolSettings.ScanBaudRateNo, 10);
  EXPECT_EQ(program().ToolSettings.ScanBaudRate, "115200,n,8,1");
  EXPECT_EQ(program().ToolSettings.ScanCommNo, kPort);
  EXPECT_EQ(test::FileBytes(registryFile()), before);
  EXPECT_EQ(StoredSettings(), (StoredScan{kPort, 5, "19200,e,8,1"}));
  EXPECT_EQ(sim::LineSettingText(module.Setting()), "115200,n,8,1");

  // Frames and beeps of the first operation are dropped, so the checks below judge the clearing
  // alone.
  module.ClearFrames();
  ForgetBeeps();
  Click(f.btnClear);
  // The round brackets make a list of two equal texts, one for "S01" and one for the clear
  // command: both already go out at the new setting.
  EXPECT_EQ(test::ToolSettingsOf(module), Texts(2, "115200,n,8,1"));
  ExpectOutcome(true, "Clear Customer Register Ok");
}

struct BaudCase {
  const char* name;
  int index;
  const char* command;
  const char* shown;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const BaudCase& c, std::ostream* os) {
  *os << c.name;
}

class BaudRateCommand : public test::ToolOnPorts, public ::testing::WithParamInterface<BaudCase> {};

TEST_P(BaudRateCommand, NamesTheSelectedSetting) {
  const BaudCase& c = GetParam();
  auto& module = ReadyModuleOn(kPort);
  Form().cmbBaudRate->setCurrentIndex(c.index);
  module.SetFaults(test::InPieces());
  WindowWatch watch(Form());
  Click(Form().btnBaudRate);

  EXPECT_EQ(test::Commands(module), (Texts{"S01", c.command}));
  EXPECT_EQ(Shown(watch.messages).back(), c.shown);
  ExpectOutcome(true, "Set Module BaudRate Ok");
  EXPECT_EQ(program().ToolSettings.ScanBaudRateNo, c.index);
}

// The last case selects the setting already in use: the command is sent all the same, with no
// shortcut for an unchanged choice.
INSTANTIATE_TEST_SUITE_P(
    ModuleChange, BaudRateCommand,
    ::testing::Values(BaudCase{"Index7", 7, "E017", "Set Module BaudRate = 38400,e,8,1"},
                      BaudCase{"Index11", 11, "E01B", "Set Module BaudRate = 115200,e,8,1"},
                      BaudCase{"TheSettingInUse", 5, "E015", "Set Module BaudRate = 19200,e,8,1"}),
    [](const ::testing::TestParamInfo<BaudCase>& info) { return info.param.name; });

TEST_F(ModuleChange, ClearingWaitsAfterThePresenceCheckAndLeavesTheCustomerPanelBlank) {
  auto& module = ReadyModuleOn(kPort);
  TfrmModule& f = Form();
  module.SetFaults(test::InPieces());
  WindowWatch watch(f);
  std::vector<QString> customerDuringClear;
  // Samples the panel each time the watch's hook runs, which is the only way to see its text while
  // the click has not yet returned.
  watch.onPump = [&] { customerDuringClear.push_back(f.pnCustomer->text()); };
  Click(f.btnClear);

  const auto frames = module.Frames();
  // An assertion and not an expectation, because the lines below index the second frame.
  ASSERT_EQ(test::Commands(module), (Texts{"S01", "F06********************************"}));
  // 3 characters of "F06", 32 asterisks and 4 bytes of framing make 39.
  EXPECT_EQ(frames[1].bytes.size(), 39u);
  const auto gap = frames[1].crTime - frames[0].crTime;
  // Measured at the module in real time, so the pause of 100 ms is a lower limit, and the upper
  // one only leaves room for a slow machine.
  EXPECT_GE(gap, std::chrono::milliseconds(100));
  EXPECT_LT(gap, std::chrono::milliseconds(2000));
  // The second pause belongs to the clearing; the change of speed has only the 50.
  EXPECT_EQ(clock().Pauses(), (std::vector<std::uint32_t>{50, 100}));
  // pnMsg keeps its text while the clearing runs; the panel is blank from the start.
  EXPECT_EQ(Shown(watch.messages), Texts{kInfoOk});
  ASSERT_FALSE(customerDuringClear.empty());
  EXPECT_EQ(Shown(customerDuringClear.back()), kCustomerBlank);
  ExpectOutcome(true, "Clear Customer Register Ok");
  EXPECT_EQ(Shown(f.pnCustomer->text()), kCustomerBlank);
  EXPECT_EQ(module.CustomerText(), sim::kClearedCustomerText);
  EXPECT_FALSE(watch.sawBlinking);
  // Clearing does not lose the module: it stays ready and its serial number stays on the panel, so
  // no new scan is needed.
  EXPECT_TRUE(program().ModuleReady);
  EXPECT_EQ(Shown(f.pnSerial->text()), "S/N : KV500123");
}

// The two operations that change the module, side by side.
struct ChangeCase {
  const char* name;
  // A pointer to member, because the table is built before any window exists; each test applies it
  // to its own form.
  BitmapButton* TfrmModule::*button;
  const char* command;
  const char* failure;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

// "E015" is the setting in use, index 5, since the tests that share this case leave the list
// untouched.
const ChangeCase kBaudRate{"BaudRate", &TfrmModule::btnBaudRate, "E015",
                           "Set Module BaudRate Error"};
const ChangeCase kClear{"Clear", &TfrmModule::btnClear, "F06********************************",
                        "Clear Customer Register Error"};

struct LengthCase {
  ChangeCase change;
  int length;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.change.name << c.length;
}

class PresenceCheck : public test::ToolOnPorts, public ::testing::WithParamInterface<LengthCase> {};

// A valid reply is "S01" and 8 characters of serial number, 11 in all, with 4 bytes of framing:
// 15. The lengths 14 and 16 test the limit from both sides.
TEST_P(PresenceCheck, AReplyThatIsNot15BytesLongIsNoAnswer) {
  const LengthCase& c = GetParam();
  auto& module = ReadyModuleOn(kPort);
  module.SetFaults(test::ProbeReplyOf(c.length));
  // A copy, not a reference, so the comparison below is with the state before the press.
  const auto settings = program().ToolSettings;
  Click(Form().*c.change.button);

  // The check itself is repeated once, and without a valid answer the change command is not sent.
  EXPECT_EQ(test::Commands(module), Texts(2, "S01"));
  ExpectOutcome(false, c.change.failure);
  EXPECT_EQ(program().ToolSettings.ScanBaudRateNo, settings.ScanBaudRateNo);
  EXPECT_EQ(program().ToolSettings.ScanBaudRate, settings.ScanBaudRate);
}

INSTANTIATE_TEST_SUITE_P(ModuleChange, PresenceCheck,
                         ::testing::Values(LengthCase{kBaudRate, 14}, LengthCase{kBaudRate, 16},
                                           LengthCase{kClear, 14}, LengthCase{kClear, 16}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                           // Test names within a suite must be unique and each operation occurs
                           // with two lengths, so the length is appended, as in "BaudRate14".
                           return std::string(info.param.change.name) +
                                  std::to_string(info.param.length);
                         });

class ChangeOperation : public test::ToolOnPorts,
                        public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeOperation, AnUnansweredCommandRepeatsTheWholePairOnce) {
  const ChangeCase& c = GetParam();
  auto& module = ReadyModuleOn(kPort);
  module.SetFaults(test::Unanswered({c.command}));
  Click(Form().*c.button);

  // The second attempt starts again with the presence check and does not resend the command alone.
  EXPECT_EQ(test::Commands(module), (Texts{"S01", c.command, "S01", c.command}));
  ExpectOutcome(false, c.failure);
  EXPECT_EQ(program().ToolSettings.ScanBaudRate, "19200,e,8,1");
}

TEST_P(ChangeOperation, APortThatDoesNotOpenIsAFailureWithoutAByteSent) {
  const ChangeCase& c = GetParam();
  auto& module = ReadyModuleOn(kPort);
  {
    // The port is held only for the press. The check for released ports comes after the block,
    // when this lock is gone, or it would find the port still taken.
    PortTakenElsewhere taken(module.DevicePath());
    QTest::mouseClick(Form().*c.button, Qt::LeftButton);
  }
  ExpectPortsReleased();
  EXPECT_TRUE(test::Commands(module).empty());
  ExpectOutcome(false, c.failure);
}

INSTANTIATE_TEST_SUITE_P(ModuleChange, ChangeOperation, ::testing::Values(kBaudRate, kClear),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                           return info.param.name;
                         });

// In a Qt combo box -1 means that nothing is selected. The refusal comes before the presence
// check, so not even "S01" is sent, and the -1 does not replace the stored index.
TEST_F(ModuleChange, AListWithoutASelectionIsRefusedWithoutACommand) {
  auto& module = ReadyModuleOn(kPort);
  Form().cmbBaudRate->setCurrentIndex(-1);
  Click(Form().btnBaudRate);

  EXPECT_TRUE(test::Commands(module).empty());
  ExpectOutcome(false, "Set Module BaudRate Error");
  EXPECT_EQ(program().ToolSettings.ScanBaudRateNo, 5);
}

}  // namespace
}  // namespace korvel
