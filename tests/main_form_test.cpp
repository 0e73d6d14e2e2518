// The main form on its own, over controls that only record what they are told: the
// captions FormShow writes, the busy blink, the click rules and the control table.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/main_form.h"
#include "core/window_behaviour.h"
#include "core/window_look.h"
#include "platform/line_setting.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

// Drives a MainForm whose controls are a recorder and whose Program is built from test parts in a
// temporary directory. The fixture runs FormCreate before each test body, so whatever that call
// writes is already in the recorder when a test starts. A test then calls the form as the window
// would and compares what reached the recorder, or what changed in the Program. The recorder keeps
// separate stores for captions, colours and enabled states, and a log of selected calls that tests
// compare whole. Tests without the fixture check the control table, tab order, Enter rule, colours
// and fonts directly.
class RecordedControls final : public NativeControls {
 public:
  // A vector of pairs rather than a map, so that the order of the captions and a caption written
  // twice both show up in a comparison.
  std::vector<std::pair<Control, std::string>> captions;
  std::map<Control, Colour> colours;
  // Holds the disabled controls only: a control that nobody has touched counts as enabled, and
  // enabling one twice changes nothing.
  std::set<Control> disabled;
  // Not every method writes here. Captions, colours, timer starts and list changes stay out, so a
  // test can compare the whole log without listing them. Adding a push_back to another method
  // would break those exact comparisons.
  std::vector<std::string> calls;
  bool timer = false;

  void SetCaption(Control control, const std::string& bytes) override {
    captions.emplace_back(control, bytes);
  }
  void SetEnabled(Control control, bool enabled) override {
    if (enabled)
      disabled.erase(control);
    else
      disabled.insert(control);
  }
  bool IsEnabled(Control control) const override { return !disabled.contains(control); }
  void SetColour(Control control, Colour colour) override { colours[control] = colour; }
  std::int32_t ListIndex() const override { return list; }
  void SetListIndex(std::int32_t index) override { list = index; }
  bool LockChecked() const override { return lock; }
  void AddListEntry(const std::string& text) override { entries.push_back(text); }
  void SetLockChecked(bool checked) override { lock = checked; }
  void StartBusyTimer() override { timer = true; }
  void StopBusyTimer() override { timer = false; }
  bool BusyTimerRunning() const override { return timer; }
  // Logs the request and keeps no state, so tests ask the form itself through WindowEnabled()
  // whether the window is enabled.
  void SetWindowEnabled(bool enabled) override { calls.push_back(enabled ? "enable" : "disable"); }
  void SetCursor(ScreenCursor) override {}
  void PaintNow() override { calls.push_back("paint"); }
  void ProcessMessages() override {}
  void ShowError(const std::string& message) override { calls.push_back("error " + message); }
  void RemoveCloseEntry() override { calls.push_back("no close"); }
  void Close() override { calls.push_back("close"); }
  void UseLanguage(std::int32_t index) override {
    calls.push_back("language " + std::to_string(index));
  }
  void SetNote(Control control, const std::string& bytes) override { notes[control] = bytes; }

  std::map<Control, std::string> notes;
  // Starts outside the range of list indices, so the 5 expected after FormCreate can only have
  // come through SetListIndex.
  std::int32_t list = -1;
  std::vector<std::string> entries;
  bool lock = true;
};

class MainFormTest : public testing::Test {
 protected:
  // The vector for tone calls goes straight into the program parts and no test here keeps a handle
  // to it: sounds are not checked in this suite.
  MainFormTest()
      : program_(test::TestParts(dir_, std::make_shared<std::vector<test::ToneCall>>())),
        form_(program_, controls_) {
    // Run here rather than in each test, which is why every expected call log in the fixture's
    // tests begins with "no close".
    form_.FormCreate();
  }

  // The order of these four members matters. Members are built in the order they are declared, and
  // program_ needs dir_ while form_ needs program_ and controls_. Destruction runs the other way,
  // so the form goes first and the directory last.
  test::TempDir dir_;
  Program program_;
  RecordedControls controls_;
  MainForm form_;
};

TEST_F(MainFormTest, FormCreateTakesTheCloseAwayAndSelectsTheRememberedLineSetting) {
  EXPECT_EQ(controls_.calls, std::vector<std::string>{"no close"});
  // Index 5 is the entry "19200,e,8,1" of the line setting list.
  EXPECT_EQ(controls_.list, 5);
  EXPECT_FALSE(program_.ModuleReady);
  EXPECT_FALSE(program_.CardReading);
}

TEST_F(MainFormTest, FormShowWritesTheElevenTextsInOrderAfterChoosingTheFonts) {
  form_.FormShow();
  // The captions are compared as a whole since construction, so this also fails if FormCreate
  // writes a caption, if FormShow writes one twice or if two of them change places.
  const std::vector<std::pair<Control, std::string>> expected = {
      {Control::frmModule, "KORVEL V5 Tools 0102"},
      {Control::pnMsg, "Start Scan Module!"},
      {Control::pnSerial, "S/N : ________"},
      {Control::pnVersion, "VER : ________________"},
      {Control::pnCustomer, "Customer : ******************************"},
      {Control::lblBaudRate, "BaudRate:"},
      {Control::btnScan, "Scan Module"},
      {Control::btnBaudRate, "Set Module Baud Rate (Reset)"},
      {Control::btnExit, "Exit"},
      {Control::btnClear, "Clear Customer Register"},
      {Control::btnReadCard, "Read Card"}};
  EXPECT_EQ(controls_.captions, expected);
  // The last logged call has to be the choice of language, with 0 as the English index.
  EXPECT_EQ(controls_.calls.back(), "language 0");
}

// The phase belongs to the form and not to one busy spell: ticks one to four give red, yellow,
// red, yellow, although the timer is stopped and started again between the third and the fourth.
TEST_F(MainFormTest, TheLampBlinksFromRedToYellowAndKeepsItsPhaseAcrossBusySpells) {
  form_.SetBusy(1);
  EXPECT_TRUE(controls_.timer);
  EXPECT_FALSE(form_.WindowEnabled());
  // The recorder's timer is only a flag and fires nothing, so the test calls the handler itself,
  // once for each tick.
  form_.tmrBusyTimer();
  EXPECT_EQ(controls_.colours[Control::shComm], Colour::Red);
  form_.tmrBusyTimer();
  EXPECT_EQ(controls_.colours[Control::shComm], Colour::Yellow);
  // Leaves the tick count odd before the spell ends. With an even count, a form that restarted its
  // phase would show the same colour as one that kept it, and the check below would prove nothing.
  form_.tmrBusyTimer();
  form_.SetBusy(0);
  EXPECT_FALSE(controls_.timer);
  EXPECT_TRUE(form_.WindowEnabled());
  form_.SetBusy(1);
  form_.tmrBusyTimer();
  EXPECT_EQ(controls_.colours[Control::shComm], Colour::Yellow) << "after an odd number of ticks";
  // Each change of the busy state reaches the window once, and the four ticks add nothing to the
  // log.
  EXPECT_EQ(controls_.calls,
            (std::vector<std::string>{"no close", "disable", "enable", "disable"}));
}

TEST_F(MainFormTest, OnlyOneMeansBusy) {
  // 2 and 255 are the telling values: a plain test for non-zero would take them as busy. The same
  // form runs through all three, so a value that did start the timer would also fail the rounds
  // after it.
  for (const std::uint8_t on : {0, 2, 255}) {
    form_.SetBusy(on);
    // The braces turn the byte into an int, because a stream would print a std::uint8_t as a
    // character.
    EXPECT_FALSE(controls_.timer) << int{on};
    EXPECT_TRUE(form_.WindowEnabled()) << int{on};
  }
}

struct ClickCase {
  const char* name;
  bool windowEnabled;
  bool buttonEnabled;
  std::int32_t language;  // LanguageIndex after a press of btnGB
};

class MainFormClick : public MainFormTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(MainFormClick, APressReachesItsHandlerOnlyWhenWindowAndButtonAreEnabled) {
  const ClickCase& c = GetParam();
  // Taken before the press, because a refused press must leave the flag as it was, whatever the
  // test parts put there.
  const std::string flagBefore = program_.ToolSettings.LanguageFlag;
  form_.SetWindowEnabled(c.windowEnabled);
  // The two conditions live in different places: the window's state is given to the form, the
  // button's to the controls.
  controls_.SetEnabled(Control::btnGB, c.buttonEnabled);
  form_.Click(Control::btnGB);
  EXPECT_EQ(program_.LanguageIndex, c.language);
  // Index and flag move together. The enabled case ends with 1 and "ChineseGB"; both refused cases
  // stay at 0 with the old flag.
  EXPECT_EQ(program_.ToolSettings.LanguageFlag, c.language == 1 ? "ChineseGB" : flagBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MainFormClick,
    testing::Values(
        ClickCase{.name = "Enabled", .windowEnabled = true, .buttonEnabled = true, .language = 1},
        ClickCase{
            .name = "WindowDisabled", .windowEnabled = false, .buttonEnabled = true, .language = 0},
        ClickCase{.name = "ButtonDisabled",
                  .windowEnabled = true,
                  .buttonEnabled = false,
                  .language = 0}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// Set equality works both ways: these five controls are disabled and the others, among them
// btnReadCard, chkLock and the language buttons, are left alone.
TEST_F(MainFormTest, TheCardLoopDisablesTheOtherControlsInTheirOrder) {
  form_.SetOtherControlsEnabled(false);
  EXPECT_EQ(controls_.disabled,
            (std::set<Control>{Control::btnScan, Control::btnBaudRate, Control::btnClear,
                               Control::cmbBaudRate, Control::btnExit}));
  EXPECT_FALSE(form_.OtherControlsEnabled());
  form_.SetOtherControlsEnabled(true);
  EXPECT_TRUE(form_.OtherControlsEnabled());
}

// Keeps the table and the enumeration in step. A control's enumerator value must equal the index
// of its row, so inserting a control in one of them and not at the same place in the other fails
// from that point on.
TEST(FormControls, EveryControlHasItsRowItsNameAndAPlaceInsideTheWindow) {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const ControlRow& row = kControls[i];
    EXPECT_EQ(static_cast<std::size_t>(row.control), i) << row.name;
    // Looks the name up and expects the same control back. Two rows sharing a name would fail
    // here, since one lookup can give only one of them.
    EXPECT_EQ(ControlNamed(row.name), row.control);
    const bool inWindow = row.parent == Control::frmModule;
    // Places are relative to the parent, so a nested control is measured against its parent's row.
    // The window has no row of its own, hence the client size for it. Touching the far edge is
    // allowed.
    const int width = inWindow ? kClientWidth : RowOf(row.parent).place.width;
    const int height = inWindow ? kClientHeight : RowOf(row.parent).place.height;
    EXPECT_LE(row.place.left + row.place.width, width) << row.name;
    EXPECT_LE(row.place.top + row.place.height, height) << row.name;
  }
  // The window is a Control value but not a row, so looking up its name has to come back empty.
  EXPECT_FALSE(ControlNamed("frmModule"));
}

// What both windows take from below them: the order of the keyboard, the list and the
// box as a new window shows them, what Enter presses, which closes are taken.
TEST(SharedWindow, TheKeyboardsControlsComeFirstInTheirOrderThenTheRestAsDeclared) {
  std::vector<Control> order;
  for (const ControlRow* row : RowsInTabOrder())
    order.push_back(row->control);
  // The ten controls up to btnReadCard take the keyboard and the seven after it follow in declared
  // order. The whole list is compared, so a new control needs its place here too.
  EXPECT_EQ(order, (std::vector<Control>{Control::btnScan, Control::cmbBaudRate,
                                         Control::btnBaudRate, Control::btnExit, Control::btnEng,
                                         Control::btnGB, Control::btnBIG5, Control::btnClear,
                                         Control::chkLock, Control::btnReadCard, Control::pnSerial,
                                         Control::lblBaudRate, Control::pnVersion, Control::pnMsg,
                                         Control::shComm, Control::tmrBusy, Control::pnCustomer}));
}

TEST_F(MainFormTest, ANewWindowListsEveryLineSettingChoosesTheDefaultAndChecksTheLock) {
  // The recorder starts with the lock checked, so it is cleared first; otherwise the last check
  // would pass without SetDesignStates doing anything.
  controls_.lock = false;
  SetDesignStates(controls_);
  // Nothing clears the entries beforehand, so this also requires that FormCreate adds none of its
  // own.
  EXPECT_EQ(controls_.entries,
            std::vector<std::string>(LineSettingTable.begin(), LineSettingTable.end()));
  // Reads the text at the selected index, which ties the default to a setting and not to its
  // number. The index must be a valid one by now, because a negative value would turn into a huge
  // subscript.
  EXPECT_EQ(controls_.entries[static_cast<std::size_t>(controls_.list)], "19200,e,8,1");
  EXPECT_TRUE(controls_.lock);
}

TEST(SharedWindow, EnterPressesTheFocusedButtonElseTheDefaultOne) {
  // An empty optional means that no control has the focus.
  EXPECT_EQ(EnterPresses(std::nullopt), Control::btnScan);
  for (Control other : {Control::cmbBaudRate, Control::chkLock, Control::pnMsg})
    EXPECT_EQ(EnterPresses(other), Control::btnScan) << RowOf(other).name;
  // btnScan is in the list because both rules apply to it: focused or by default, the answer is
  // the same.
  for (Control button : {Control::btnEng, Control::btnGB, Control::btnExit, Control::btnScan})
    EXPECT_EQ(EnterPresses(button), button) << RowOf(button).name;
}

struct CloseCase {
  const char* name;
  CloseRequest request;
  bool closes;
};

class WindowClose : public MainFormTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(WindowClose, OnlyTheWindowManagersCloseIsRefusedAndAClosingWindowEndsTheCardLoop) {
  // Stands for a running card loop. A close that is taken has to clear the flag, which is how the
  // loop learns to end; a refused one must leave it set so that reading goes on.
  program_.CardReading = true;
  EXPECT_EQ(TakeClose(form_, GetParam().request), GetParam().closes);
  EXPECT_EQ(program_.CardReading, !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WindowClose,
    testing::Values(CloseCase{"WindowManager", CloseRequest::WindowManager, false},
                    CloseCase{"Program", CloseRequest::Program, true},
                    CloseCase{"Session", CloseRequest::Session, true}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(SharedWindow, ColoursComeFromTheTableOrTheDesktopsScheme) {
  // Nine different numbers, so that a colour taken from the wrong field or with its channels
  // swapped cannot pass. The active caption is left empty to force the fallback.
  const SchemeColours scheme{.activeCaption = std::nullopt,
                             .highlight = {1, 2, 3},
                             .btnFace = {4, 5, 6},
                             .windowText = {7, 8, 9}};
  EXPECT_EQ(RgbOf(Colour::Yellow, scheme), (Rgb{255, 255, 0}));
  EXPECT_EQ(RgbOf(Colour::Highlight, scheme), (Rgb{1, 2, 3}));
  EXPECT_EQ(RgbOf(Colour::BtnFace, scheme), (Rgb{4, 5, 6}));
  EXPECT_EQ(RgbOf(Colour::WindowText, scheme), (Rgb{7, 8, 9}));
  // With no caption colour from the desktop, the fixed classic one is used; the copy below shows
  // that a given colour takes precedence.
  EXPECT_EQ(RgbOf(Colour::ActiveCaption, scheme), kClassicActiveCaption);
  SchemeColours withCaption = scheme;
  withCaption.activeCaption = Rgb{10, 11, 12};
  EXPECT_EQ(RgbOf(Colour::ActiveCaption, withCaption), (Rgb{10, 11, 12}));
  // None yields no colour at all, so callers must test the result before using it.
  EXPECT_FALSE(RgbOf(Colour::None, scheme));
}

// The layout decides the first Latin face and the language only adds Chinese ones: index 1 adds
// SimSun, index 2 adds MingLiU, and in both the Latin text keeps the look of the English window.
TEST(SharedWindow, ChineseTextsTakeTheirLanguagesFacesAfterTheLayoutsLatinOnes) {
  for (const Face face : {Face::SansSerif, Face::Serif}) {
    const std::string layoutFace = face == Face::Serif ? "Times New Roman" : "MS Sans Serif";
    const TextFaces english = FacesOf(face, 0);
    EXPECT_EQ(english.latin.front(), layoutFace);
    EXPECT_TRUE(english.chinese.empty());
    EXPECT_EQ(std::string(FacesOf(face, 1).chinese.front()), "SimSun");
    EXPECT_EQ(std::string(FacesOf(face, 2).chinese.front()), "MingLiU");
    EXPECT_EQ(std::string(FacesOf(face, 2).latin.front()), layoutFace);
    // 7 stands for an index outside 0 to 2, which must fall back and not read past a table.
    EXPECT_TRUE(FacesOf(face, 7).chinese.empty()) << "an unknown language reads as English";
  }
  // Latin-only controls keep English faces whatever the language.
  EXPECT_EQ(TextLanguage(RowOf(Control::btnEng), 2), 0);
  EXPECT_EQ(TextLanguage(RowOf(Control::btnScan), 2), 2);
}

}  // namespace
}  // namespace korvel
