// The four operations on the core alone: simulated modules at the serial seam, the main
// form over recording controls in the window's place and a clock that never waits, so each
// runs in microseconds. The same paths run end to end on ptys and the real window elsewhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/main_form.h"
#include "core/operations.h"
#include "core/settings.h"
#include "tests/support/fake_module_backend.h"
#include "tests/support/module_contents.h"
#include "tests/support/program_parts.h"
#include "tests/support/recording_controls.h"
#include "tests/support/virtual_clock.h"

namespace korvel {
namespace {

using test::ContentAt;
using test::ContentWithCard;
using test::FakeModuleBackend;
using test::ToneCall;
using test::Unanswered;
using Texts = std::vector<std::string>;

// ExpectOutcome asks for this tone after a success and for kLowTone after a failure.
const ToneCall kHighTone{1000, 300};
const ToneCall kLowTone{300, 300};
// Frame falls back on this setting. It is number 5 in the tool's list: the first scan test finds
// it stored under that number.
constexpr char kSetting[] = "19200,e,8,1";

// Gives one entry of the fake backend's log: Frame(3, "S01") is "COM3 S01 19200,e,8,1". A
// comparison with wire() so checks port, command and line setting together.
std::string Frame(int n, const char* command, const std::string& setting = kSetting) {
  return "COM" + std::to_string(n) + " " + command + " " + setting;
}

class CoreOperations : public testing::Test {
 protected:
  // The raw pointers are taken before the owners move into parts, because the local unique_ptrs
  // are null afterwards. They are good only as long as program_ lives. The clock has to be made
  // first, since the backend is built on a reference to it.
  CoreOperations() {
    ProgramParts parts = test::TestParts(dir_, beeps_);
    auto clock = std::make_unique<test::VirtualClock>();
    clock_ = clock.get();
    auto backend = std::make_unique<FakeModuleBackend>(*clock_);
    ports_ = backend.get();
    parts.clock = std::move(clock);
    parts.backend = std::move(backend);
    program_ = std::make_unique<Program>(std::move(parts));
    // The link pumps through the same view whose onPump hook lets a test act in the middle of an
    // operation.
    program_->link().SetMessagePump([this] { view_.ProcessMessages(); });
    form_ = std::make_unique<MainForm>(*program_, view_);
  }

  Program& program() { return *program_; }
  MainForm& form() { return *form_; }
  FakeModuleBackend& ports() { return *ports_; }
  // As a scan leaves it: the module on COMn found, ready and remembered.
  void ReadyOn(std::int32_t n) {
    // Set by hand rather than by a real scan, so that wire(), lamps and tones are still empty when
    // the operation under test starts.
    program().ToolSettings.ScanCommNo = n;
    program().ModuleReady = true;
  }
  // Reads the registry file afresh instead of looking at program().ToolSettings, so that a test
  // can tell what was saved from what is only held in memory.
  ToolSettings StoredSettings() {
    ToolSettings settings;
    std::int32_t language = 0;
    LoadSettings(program().registryFile(), settings, language);
    return settings;
  }
  // The outcome as the user meets it: message, lamp, one tone, the window idle again.
  void ExpectOutcome(bool success, const char* message) {
    EXPECT_EQ(view_.Text(InfoPanel::Message), message);
    // Lamps and tones are compared as whole lists, so a second lamp or a second beep fails the
    // test as well as a wrong one.
    EXPECT_EQ(view_.lamps, std::vector<Outcome>{success ? Outcome::Success : Outcome::Failure});
    EXPECT_EQ(*beeps_, std::vector<ToneCall>{success ? kHighTone : kLowTone});
    EXPECT_TRUE(view_.windowEnabled);
    EXPECT_FALSE(view_.busy);
    EXPECT_EQ(view_.cursor, ScreenCursor::Default);
    EXPECT_EQ(ports().openPorts(), 0);
    EXPECT_FALSE(program().OperationRunning);
  }

  // Members are destroyed in reverse order, so form_ and program_ go before the view and the
  // folder they use. Keep view_ above both: the form holds it and the message pump reaches it.
  test::RecordingControls view_;
  test::TempDir dir_;
  std::shared_ptr<std::vector<ToneCall>> beeps_ = std::make_shared<std::vector<ToneCall>>();
  test::VirtualClock* clock_ = nullptr;
  FakeModuleBackend* ports_ = nullptr;
  std::unique_ptr<Program> program_;
  std::unique_ptr<MainForm> form_;
};

// A silent port opens but gives no answer, so S01 goes out twice before the scan moves on. The
// module answers the first S01, and V01 and G06 follow on its port: 2 + 2 + 3 = 7 frames.
TEST_F(CoreOperations, ScanFindsTheModuleBehindTwoSilentPortsAndSavesWhereItWas) {
  ports().AddSilentPort(1);
  ports().AddSilentPort(2);
  ports().AddModule(3);
  form().btnScanClick();

  EXPECT_EQ(ports().wire(),
            (Texts{Frame(1, "S01"), Frame(1, "S01"), Frame(2, "S01"), Frame(2, "S01"),
                   Frame(3, "S01"), Frame(3, "V01"), Frame(3, "G06")}));
  // Six pauses of 50 for the seven frames. The parentheses matter: braces would make a list of the
  // two values 6 and 50.
  EXPECT_EQ(clock_->OperationPauses(), std::vector<std::uint32_t>(6, 50));
  EXPECT_EQ(view_.messages, (Texts{"Scan Module (COM:1-16)....", "Scan COM : #1", "Scan COM : #2",
                                   "Scan COM : #3", "Get Module Info Ok. (COM : #3)"}));
  EXPECT_EQ(view_.Text(InfoPanel::Serial), "S/N : KV500123");
  // The space at the end is the sixteenth and last character of the version field, which is shown
  // untrimmed.
  EXPECT_EQ(view_.Text(InfoPanel::Version), "VER : KORVEL V5 R1.07 ");
  EXPECT_EQ(view_.Text(InfoPanel::Customer), "Customer : VORDA DEMO CUSTOMER 0000000042");
  // ExpectOutcome sees only that the window is enabled at the end; this flag tells that it was
  // disabled in between.
  EXPECT_TRUE(view_.sawWindowDisabled);
  EXPECT_TRUE(program().ModuleReady);
  EXPECT_EQ(program().ModuleSerial, "KV500123");
  EXPECT_EQ(StoredSettings().ScanCommNo, 3);
  EXPECT_EQ(StoredSettings().ScanBaudRateNo, 5);
  ExpectOutcome(true, "Get Module Info Ok. (COM : #3)");
}

TEST_F(CoreOperations, ScanWithTheLockBoxClearTriesEverySettingInOrder) {
  ports().AddModule(2, ContentAt("9600,n,8,1"));
  // With the box clear, each setting is tried from number 0 up. The first two get two unanswered
  // S01 each, the third is answered at once, and V01 and G06 keep to it.
  view_.lockChecked = false;
  form().btnScanClick();

  EXPECT_EQ(ports().wire(), (Texts{Frame(2, "S01", "4800,n,8,1"), Frame(2, "S01", "4800,n,8,1"),
                                   Frame(2, "S01", "4800,e,8,1"), Frame(2, "S01", "4800,e,8,1"),
                                   Frame(2, "S01", "9600,n,8,1"), Frame(2, "V01", "9600,n,8,1"),
                                   Frame(2, "G06", "9600,n,8,1")}));
  // COM1, which does not open, shows the first setting too; the found one stays selected.
  EXPECT_EQ(view_.listIndexes, (std::vector<std::int32_t>{0, 0, 1, 2, 2}));
  EXPECT_EQ(program().ToolSettings.ScanBaudRate, "9600,n,8,1");
  EXPECT_EQ(StoredSettings().ScanBaudRate, "9600,n,8,1");
  ExpectOutcome(true, "Get Module Info Ok. (COM : #2)");
}

TEST_F(CoreOperations, ScanTakesTheRememberedPortFirstAndSavesNothing) {
  ports().AddModule(1);
  ports().AddModule(4);
  // COM1 has a module too, so a scan that began there would stop at the wrong one.
  program().ToolSettings.ScanCommNo = 4;
  form().btnScanClick();

  EXPECT_EQ(ports().wire(), (Texts{Frame(4, "S01"), Frame(4, "V01"), Frame(4, "G06")}));
  // The module was where the settings already said, so no file is written.
  EXPECT_FALSE(std::filesystem::exists(program().registryFile()));
  ExpectOutcome(true, "Get Module Info Ok. (COM : #4)");
}

TEST_F(CoreOperations, ScanThatFindsNothingSaysSoAndResetsTheList) {
  // COM16 is the end of the range, so its two requests show that the scan goes through to the last
  // port.
  ports().AddSilentPort(16);
  form().btnScanClick();

  EXPECT_EQ(ports().wire(), (Texts{Frame(16, "S01"), Frame(16, "S01")}));
  // Entry 5 is 19200,e,8,1, the setting the scan used.
  EXPECT_EQ(view_.listIndex, 5);
  EXPECT_FALSE(program().ModuleReady);
  EXPECT_EQ(view_.Text(InfoPanel::Serial), "S/N : ________");
  ExpectOutcome(false, "Module Not Find");
}

// The found port and setting are saved beside the scan, yet always on disk before the next
// command goes to the module, and also when the information phase then fails.
TEST_F(CoreOperations, ScanSavesWhereItFoundTheModuleBeforeItAsksForTheVersion) {
  ports().AddModule(2, {}, Unanswered({"V01"}));
  std::vector<std::int32_t> storedWhileAskingVersion;
  // Runs on each pump. Once V01 is the last frame sent, it reads the file while the answer is
  // still awaited, so the first value noted shows what was on disk at that moment.
  view_.onPump = [&] {
    if (!ports().wire().empty() && ports().wire().back() == Frame(2, "V01"))
      storedWhileAskingVersion.push_back(StoredSettings().ScanCommNo);
  };
  form().btnScanClick();

  // front() needs an element; this also proves that the hook did meet the wait for V01.
  ASSERT_FALSE(storedWhileAskingVersion.empty());
  EXPECT_EQ(storedWhileAskingVersion.front(), 2);
  EXPECT_EQ(StoredSettings().ScanCommNo, 2);
  ExpectOutcome(false, "Get Module Info Error. (COM : #2)");
}

TEST_F(CoreOperations, ScanWhoseCustomerTextGoesUnansweredFailsAfterOneRequest) {
  ports().AddModule(3, {}, Unanswered({"G06"}));
  form().btnScanClick();

  // Unlike S01 on a silent port, an unanswered G06 is not sent again.
  EXPECT_EQ(ports().wire(), (Texts{Frame(3, "S01"), Frame(3, "V01"), Frame(3, "G06")}));
  EXPECT_FALSE(program().ModuleReady);
  // The version arrived before the failure and stays on show, though the module does not count as
  // ready.
  EXPECT_EQ(view_.Text(InfoPanel::Version), "VER : KORVEL V5 R1.07 ");
  ExpectOutcome(false, "Get Module Info Error. (COM : #3)");
}

TEST_F(CoreOperations, ModuleOperationsBeforeAScanSendNothingAndSayToScanFirst) {
  // A module is present, so an empty wire() can only come from the missing scan.
  ports().AddModule(3);
  for (auto operation :
       {&MainForm::btnBaudRateClick, &MainForm::btnClearClick, &MainForm::btnReadCardClick}) {
    // ExpectOutcome wants exactly one lamp and one tone, so those of the previous round have to
    // go.
    beeps_->clear();
    view_.lamps.clear();
    (form().*operation)();
    EXPECT_TRUE(ports().wire().empty());
    ExpectOutcome(false, "Start Scan Module!");
  }
}

TEST_F(CoreOperations, BaudRateSwitchesTheModuleAndTheToolButSavesNothing) {
  ports().AddModule(3);
  ReadyOn(3);
  // Entry 7 gives the last digit of E017 and stands for 38400,e,8,1.
  view_.listIndex = 7;
  form().btnBaudRateClick();

  // Both frames still go out at 19200,e,8,1, the setting the module listens on until it has taken
  // the command.
  EXPECT_EQ(ports().wire(), (Texts{Frame(3, "S01"), Frame(3, "E017")}));
  EXPECT_EQ(view_.messages.front(), "Set Module BaudRate = 38400,e,8,1");
  EXPECT_EQ(program().ToolSettings.ScanBaudRate, "38400,e,8,1");
  EXPECT_EQ(program().ToolSettings.ScanBaudRateNo, 7);
  EXPECT_FALSE(std::filesystem::exists(program().registryFile()));
  ExpectOutcome(true, "Set Module BaudRate Ok");
}

TEST_F(CoreOperations, ClearChecksPresenceWaitsAndClears) {
  ports().AddModule(3);
  ReadyOn(3);
  form().btnClearClick();

  // The command carries 32 stars, while the customer field shown below holds 30 characters.
  EXPECT_EQ(ports().wire(),
            (Texts{Frame(3, "S01"), Frame(3, "F06********************************")}));
  EXPECT_EQ(clock_->OperationPauses(), (std::vector<std::uint32_t>{50, 100}));
  EXPECT_EQ(view_.Text(InfoPanel::Customer), "Customer : ******************************");
  ExpectOutcome(true, "Clear Customer Register Ok");
}

TEST_F(CoreOperations, CardLoopShowsCardsUntilASecondClickEndsIt) {
  ports().AddModule(3, ContentWithCard("0A1B2C3D"));
  ReadyOn(3);
  // The first click does not return until the loop ends, so the second must come from within a
  // pump. It waits until the third flash is over, which fixes the count checked below.
  view_.onPump = [&] {
    if (view_.flashes == 3 && !view_.flashing)
      form().btnReadCardClick();
  };
  form().btnReadCardClick();

  EXPECT_EQ(view_.flashes, 3);
  // Three flashes but one card message: reading the same card again adds no new text.
  EXPECT_EQ(view_.messages, (Texts{"Read Card", "Card ID: 0A1B2C3D", "Read Card Ok"}));
  EXPECT_EQ(view_.readCardCaptions, (Texts{"Cancel Read Card", "Read Card"}));
  EXPECT_EQ(view_.otherControlsChanges, (std::vector<bool>{false, true}));
  EXPECT_FALSE(view_.flashing);
  // The number of requests is left open and each frame is compared instead. None may be S01, as
  // this operation does not ask for presence first.
  for (const std::string& frame : ports().wire())
    EXPECT_EQ(frame, Frame(3, "A00F"));
  EXPECT_FALSE(program().CardReading);
  ExpectOutcome(true, "Read Card Ok");
}

TEST_F(CoreOperations, NoOperationStartsWhileAnotherRuns) {
  ports().AddSilentPort(1);
  ports().AddModule(2);
  // Each pump tries all four buttons, a second scan included. Refused clicks must leave no trace:
  // the frames are those of a single scan, with one lamp and one tone.
  view_.onPump = [&] {
    form().btnBaudRateClick();
    form().btnClearClick();
    form().btnReadCardClick();
    form().btnScanClick();
  };
  form().btnScanClick();

  EXPECT_EQ(ports().wire(), (Texts{Frame(1, "S01"), Frame(1, "S01"), Frame(2, "S01"),
                                   Frame(2, "V01"), Frame(2, "G06")}));
  ExpectOutcome(true, "Get Module Info Ok. (COM : #2)");
}

}  // namespace
}  // namespace korvel
