// Scan Module through the real window: the remembered port, the sweep, what is saved
// and when, the information phase, the texts, lamp and tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/json_read.h"
#include "tests/support/operation_test_support.h"

namespace korvel {
namespace {

using test::Shown;
using test::StoredScan;
using test::WindowWatch;
using Texts = std::vector<std::string>;

// Entry 5 of the window's list of settings, counted from 0, and the one a scan uses here while the
// lock box is checked and no other setting is remembered.
constexpr char kSetting[] = "19200,e,8,1";
constexpr char kSerialShown[] = "S/N : KV500123";
constexpr char kVersionShown[] = "VER : KORVEL V5 R1.07 ";
constexpr char kCustomerShown[] = "Customer : VORDA DEMO CUSTOMER 0000000042";
// What the panels show for a value that was not read in the latest scan.
constexpr char kSerialBlank[] = "S/N : ________";
constexpr char kVersionBlank[] = "VER : ________________";
constexpr char kCustomerBlank[] = "Customer : ******************************";

// One entry of the wire record, such as "COM3 S01 19200,e,8,1": port, command and the line setting
// it was sent with.
std::string Frame(int n, const char* command, const std::string& setting = kSetting) {
  return "COM" + std::to_string(n) + " " + command + " " + setting;
}

// The pauses expected on the test clock, one of 50 for each "S01" or "V01" sent. "G06" adds none,
// so a count here is the number of commands without it.
std::vector<std::uint32_t> AttemptPauses(std::size_t count) {
  return std::vector<std::uint32_t>(count, 50);
}

class ScanModule : public test::ToolOnPorts {
 protected:
  void ExpectModuleShown() {
    TfrmModule& f = Form();
    EXPECT_EQ(Shown(f.pnSerial->text()), kSerialShown);
    EXPECT_EQ(Shown(f.pnVersion->text()), kVersionShown);
    EXPECT_EQ(Shown(f.pnCustomer->text()), kCustomerShown);
    // The form keeps the bare serial, without the "S/N : " that the panel puts before it.
    EXPECT_EQ(f.form().moduleSerial(), "KV500123");
    EXPECT_TRUE(program().ModuleReady);
  }
};

TEST_F(ScanModule, FindsTheModuleBehindTwoSilentPortsWithTheLockBoxCheckedAndSavesIt) {
  auto& com1 = SilentOn(1);
  auto& com2 = SilentOn(2);
  auto& com3 = ModuleOn(3);
  TfrmModule& f = Form();
  // With the box checked only one setting is tried per port; the expected frames below rest on
  // that.
  ASSERT_TRUE(f.chkLock->isChecked());
  WindowWatch watch(f);
  Click(f.btnScan);

  // A silent port gets "S01" twice before the sweep moves on. The first port that answers ends the
  // sweep and is asked for version and customer at once.
  EXPECT_EQ(test::Wire({{1, &com1}, {2, &com2}, {3, &com3}}),
            (Texts{Frame(1, "S01"), Frame(1, "S01"), Frame(2, "S01"), Frame(2, "S01"),
                   Frame(3, "S01"), Frame(3, "V01"), Frame(3, "G06")}));
  // Seven commands but six pauses, as "G06" goes out without one.
  EXPECT_EQ(clock().Pauses(), AttemptPauses(6));
  // Port, index in the list of settings, and the setting's text.
  EXPECT_EQ(StoredSettings(), (StoredScan{3, 5, kSetting}));
  EXPECT_EQ(Shown(watch.messages), (Texts{"Start Scan Module!", "Scan Module (COM:1-16)....",
                                          "Scan COM : #1", "Scan COM : #2", "Scan COM : #3"}));
  ExpectOutcome(true, "Get Module Info Ok. (COM : #3)");
  ExpectModuleShown();
  EXPECT_EQ(f.cmbBaudRate->currentIndex(), 5);
  // Both are states of the running scan and are over when it ends, so the watch has to be in place
  // before the click.
  EXPECT_TRUE(watch.sawWindowDisabled);
  EXPECT_TRUE(watch.sawBlinking);
}

TEST_F(ScanModule, SweepWithTheLockBoxClearTriesTheSettingsInOrderAndSkipsAPortThatDoesNotOpen) {
  // Opening this path fails, so COM1 must leave neither a frame nor a "Scan COM" text.
  MapDevice(1, "/nonexistent/korvel-tty");
  auto& com2 = ModuleOn(2, test::ContentAt("9600,n,8,1"));
  TfrmModule& f = Form();
  f.chkLock->click();
  ASSERT_FALSE(f.chkLock->isChecked());
  WindowWatch watch(f);
  Click(f.btnScan);

  // Two attempts at each of the two wrong settings make four frames. The third setting is answered
  // at once, and both information commands use it too.
  EXPECT_EQ(test::Wire({{2, &com2}}),
            (Texts{Frame(2, "S01", "4800,n,8,1"), Frame(2, "S01", "4800,n,8,1"),
                   Frame(2, "S01", "4800,e,8,1"), Frame(2, "S01", "4800,e,8,1"),
                   Frame(2, "S01", "9600,n,8,1"), Frame(2, "V01", "9600,n,8,1"),
                   Frame(2, "G06", "9600,n,8,1")}));
  // The list follows the setting tried; COM1 shows no text of its own.
  EXPECT_EQ(watch.listIndexes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Shown(watch.messages),
            (Texts{"Start Scan Module!", "Scan Module (COM:1-16)....", "Scan COM : #2"}));
  EXPECT_EQ(StoredSettings(), (StoredScan{2, 2, "9600,n,8,1"}));
  // The settings held in memory must follow the file.
  EXPECT_EQ(program().ToolSettings.ScanBaudRate, "9600,n,8,1");
  ExpectOutcome(true, "Get Module Info Ok. (COM : #2)");
  ExpectModuleShown();
  EXPECT_EQ(f.cmbBaudRate->currentIndex(), 2);
}

TEST_F(ScanModule, AModuleAtTheRememberedPortIsTakenWithoutTouchingTheFile) {
  // A silent port below the remembered one: had the sweep run, COM1 would show up in the wire
  // record.
  auto& com1 = SilentOn(1);
  auto& com4 = ModuleOn(4);
  StoreScan({4, 5, kSetting});
  TfrmModule& f = Form();
  const std::string before = test::FileBytes(registryFile());
  WindowWatch watch(f);
  Click(f.btnScan);

  EXPECT_EQ(test::Wire({{1, &com1}, {4, &com4}}),
            (Texts{Frame(4, "S01"), Frame(4, "V01"), Frame(4, "G06")}));
  EXPECT_EQ(test::FileBytes(registryFile()), before);
  EXPECT_EQ(Shown(watch.messages),
            (Texts{"Start Scan Module!", "Scan Module (COM:1-16)....", "Scan COM : #4"}));
  ExpectOutcome(true, "Get Module Info Ok. (COM : #4)");
  ExpectModuleShown();
}

TEST_F(ScanModule, ASilentRememberedPortGetsThreeAttemptsThenTheSweepStartsAtCom1) {
  auto& com1 = ModuleOn(1);
  auto& com2 = SilentOn(2);
  StoreScan({2, 5, kSetting});
  Click(Form().btnScan);

  // Three attempts at COM2, one more than a port gets in the sweep. COM1 then answers, so the
  // sweep does not come back to COM2.
  EXPECT_EQ(test::Wire({{1, &com1}, {2, &com2}}),
            (Texts{Frame(2, "S01"), Frame(2, "S01"), Frame(2, "S01"), Frame(1, "S01"),
                   Frame(1, "V01"), Frame(1, "G06")}));
  EXPECT_EQ(StoredSettings(), (StoredScan{1, 5, kSetting}));
  ExpectOutcome(true, "Get Module Info Ok. (COM : #1)");
  ExpectModuleShown();
}

// The window names itself in the journal; what its line holds is the core's (journal_test).
TEST_F(ScanModule, LeavesALineInTheJournalSayingTheWindowFoundTheModule) {
  ModuleOn(3);
  Click(Form().btnScan);
  ExpectOutcome(true, "Get Module Info Ok. (COM : #3)");

  const std::string text = test::FileBytes(journalFile());
  // One scan leaves exactly one line. This has to hold before the parse, which takes the whole
  // file as a single JSON value.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  const std::optional<JsonValue> line = ParseJson(text);
  ASSERT_TRUE(line) << text;
  EXPECT_EQ(line->TextField("face"), "window");
  EXPECT_EQ(line->TextField("operation"), "scan");
  EXPECT_EQ(line->TextField("outcome"), "ok");
  EXPECT_EQ(line->TextField("serial"), "KV500123");
}

TEST_F(ScanModule, AScanThatFindsNothingEndsTheReadinessOfTheOneBefore) {
  auto& com3 = ModuleOn(3, test::ContentAt("9600,e,8,1"));
  StoreScan({3, 3, "9600,e,8,1"});
  TfrmModule& f = Form();
  Click(f.btnScan);
  // Without readiness from the first scan, the check for its loss further down would prove
  // nothing.
  ASSERT_TRUE(program().ModuleReady);
  const std::string before = test::FileBytes(registryFile());
  // The same module falls silent, and the frames and beeps of the first scan are cleared so that
  // the checks see only the second.
  com3.SetFaults(test::Silent());
  com3.ClearFrames();
  ForgetBeeps();
  Click(f.btnScan);

  // Three at the remembered port, then two in the locked sweep of the same port.
  EXPECT_EQ(test::Wire({{3, &com3}}), Texts(5, Frame(3, "S01", "9600,e,8,1")));
  ExpectOutcome(false, "Module Not Find");
  EXPECT_FALSE(program().ModuleReady);
  // The list falls back to the default entry 5 after the failed scan, while the remembered index
  // in memory stays 3 and the file is unchanged.
  EXPECT_EQ(f.cmbBaudRate->currentIndex(), 5);
  EXPECT_EQ(Shown(f.pnSerial->text()), kSerialBlank);
  EXPECT_EQ(Shown(f.pnVersion->text()), kVersionBlank);
  EXPECT_EQ(Shown(f.pnCustomer->text()), kCustomerBlank);
  EXPECT_EQ(test::FileBytes(registryFile()), before);
  EXPECT_EQ(program().ToolSettings.ScanBaudRateNo, 3);
}

TEST_F(ScanModule, TheSweepSavesTheModuleBeforeTheInformationPhaseEvenWhenThatFails) {
  auto& com3 = ModuleOn(3, {}, test::Unanswered({"V01"}));
  TfrmModule& f = Form();
  WindowWatch watch(f);
  std::optional<StoredScan> savedAtVersion;
  // Runs while the scan is under way. Two commands heard means "S01" and the first "V01", so the
  // snapshot shows the file as it was during the information phase; only the first one is kept.
  watch.onPump = [&] {
    if (!savedAtVersion && test::Commands(com3).size() == 2)
      savedAtVersion = StoredSettings();
  };
  Click(f.btnScan);

  EXPECT_EQ(savedAtVersion, (StoredScan{3, 5, kSetting}));
  EXPECT_EQ(StoredSettings(), (StoredScan{3, 5, kSetting}));
  ExpectOutcome(false, "Get Module Info Error. (COM : #3)");
  // The serial comes from the answer to "S01", so it stays on show although the version was never
  // read.
  EXPECT_EQ(Shown(f.pnSerial->text()), kSerialShown);
  EXPECT_FALSE(program().ModuleReady);
}

TEST_F(ScanModule, AStoredSettingIndexOutsideTheTableCountsAsTheDefault) {
  auto& com2 = ModuleOn(2);
  // Port 0 stands for no remembered port: the record below begins with the sweep and has no
  // attempts before it. Index 99 lies past the table and is replaced by 5 on saving.
  StoreScan({0, 99, kSetting});
  TfrmModule& f = Form();
  Click(f.btnScan);

  EXPECT_EQ(test::Wire({{2, &com2}}), (Texts{Frame(2, "S01"), Frame(2, "V01"), Frame(2, "G06")}));
  EXPECT_EQ(StoredSettings(), (StoredScan{2, 5, kSetting}));
  EXPECT_EQ(f.cmbBaudRate->currentIndex(), 5);
  ExpectOutcome(true, "Get Module Info Ok. (COM : #2)");
}

// The information phase at the remembered COM3: "V01" up to twice, "G06" at once and once.
struct InformationCase {
  const char* name;
  // Commands the module leaves without an answer, from the start of the scan.
  std::vector<std::string> unanswered;
  bool answerVersionAfterFirst;  // the module answers again once it has heard one "V01"
  Texts commands;
  // One for each "S01" and "V01" in `commands`.
  std::size_t pauses;
  bool versionShown;
  bool customerShown;
  bool success;
};

void PrintTo(const InformationCase& c, std::ostream* os) {
  *os << c.name;
}

class InformationPhase : public ScanModule,
                         public ::testing::WithParamInterface<InformationCase> {};

TEST_P(InformationPhase, ShowsWhatWasReadAndTheOutcome) {
  const InformationCase& c = GetParam();
  auto& com3 = ModuleOn(3, {}, test::Unanswered(c.unanswered));
  // With the module at its remembered port one "S01" is enough, so every further frame belongs to
  // the information phase.
  StoreScan({3, 5, kSetting});
  TfrmModule& f = Form();
  WindowWatch watch(f);
  bool answering = false;
  watch.onPump = [&] {
    const Texts commands = test::Commands(com3);
    // The second command is the first "V01". Lifting the faults only now leaves that one
    // unanswered and lets the repeat succeed; the flag makes this happen once.
    if (c.answerVersionAfterFirst && !answering && commands.size() == 2) {
      com3.SetFaults({});
      answering = true;
    }
  };
  Click(f.btnScan);

  EXPECT_EQ(test::Commands(com3), c.commands);
  EXPECT_EQ(clock().Pauses(), AttemptPauses(c.pauses));
  EXPECT_EQ(Shown(f.pnSerial->text()), kSerialShown);
  EXPECT_EQ(Shown(f.pnVersion->text()), c.versionShown ? kVersionShown : kVersionBlank);
  EXPECT_EQ(Shown(f.pnCustomer->text()), c.customerShown ? kCustomerShown : kCustomerBlank);
  ExpectOutcome(c.success,
                c.success ? "Get Module Info Ok. (COM : #3)" : "Get Module Info Error. (COM : #3)");
  EXPECT_EQ(program().ModuleReady, c.success);
}

// A version that stays silent twice ends the phase, so "G06" is not sent at all. A silent "G06" is
// not repeated; the version already read stays on show, but the scan still counts as failed and
// the module is not ready.
INSTANTIATE_TEST_SUITE_P(
    ScanModule, InformationPhase,
    ::testing::Values(
        InformationCase{"AllAnswered", {}, false, {"S01", "V01", "G06"}, 2, true, true, true},
        InformationCase{"VersionAtTheSecondAttempt",
                        {"V01"},
                        true,
                        {"S01", "V01", "V01", "G06"},
                        3,
                        true,
                        true,
                        true},
        InformationCase{
            "CustomerUnanswered", {"G06"}, false, {"S01", "V01", "G06"}, 2, true, false, false},
        InformationCase{
            "VersionUnanswered", {"V01"}, false, {"S01", "V01", "V01"}, 3, false, false, false}),
    [](const ::testing::TestParamInfo<InformationCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvel
