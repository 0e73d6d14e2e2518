// The main form on its own, over controls that only record what they are told: the
// captions FormShow writes, the busy blink, the click rules and the control table.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/main_form.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

class RecordedControls final : public NativeControls {
 public:
  std::vector<std::pair<Control, std::string>> captions;
  std::map<Control, Colour> colours;
  std::set<Control> disabled;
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
  bool LockChecked() const override { return true; }
  void StartBusyTimer() override { timer = true; }
  void StopBusyTimer() override { timer = false; }
  bool BusyTimerRunning() const override { return timer; }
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

  std::int32_t list = -1;
};

class MainFormTest : public testing::Test {
 protected:
  MainFormTest()
      : program_(test::TestParts(dir_, std::make_shared<std::vector<test::ToneCall>>())),
        form_(program_, controls_) {
    form_.FormCreate();
  }

  test::TempDir dir_;
  Program program_;
  RecordedControls controls_;
  MainForm form_;
};

TEST_F(MainFormTest, FormCreateTakesTheCloseAwayAndSelectsTheRememberedLineSetting) {
  EXPECT_EQ(controls_.calls, std::vector<std::string>{"no close"});
  EXPECT_EQ(controls_.list, 5);
  EXPECT_FALSE(program_.ModuleReady);
  EXPECT_FALSE(program_.CardReading);
}

TEST_F(MainFormTest, FormShowWritesTheElevenTextsInOrderAfterChoosingTheFonts) {
  form_.FormShow();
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
  EXPECT_EQ(controls_.calls.back(), "language 0");
}

TEST_F(MainFormTest, TheLampBlinksFromRedToYellowAndKeepsItsPhaseAcrossBusySpells) {
  form_.SetBusy(1);
  EXPECT_TRUE(controls_.timer);
  EXPECT_FALSE(form_.WindowEnabled());
  form_.tmrBusyTimer();
  EXPECT_EQ(controls_.colours[Control::shComm], Colour::Red);
  form_.tmrBusyTimer();
  EXPECT_EQ(controls_.colours[Control::shComm], Colour::Yellow);
  form_.tmrBusyTimer();
  form_.SetBusy(0);
  EXPECT_FALSE(controls_.timer);
  EXPECT_TRUE(form_.WindowEnabled());
  form_.SetBusy(1);
  form_.tmrBusyTimer();
  EXPECT_EQ(controls_.colours[Control::shComm], Colour::Yellow) << "after an odd number of ticks";
  EXPECT_EQ(controls_.calls,
            (std::vector<std::string>{"no close", "disable", "enable", "disable"}));
}

TEST_F(MainFormTest, OnlyOneMeansBusy) {
  for (const std::uint8_t on : {0, 2, 255}) {
    form_.SetBusy(on);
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
  const std::string flagBefore = program_.ToolSettings.LanguageFlag;
  form_.SetWindowEnabled(c.windowEnabled);
  controls_.SetEnabled(Control::btnGB, c.buttonEnabled);
  form_.Click(Control::btnGB);
  EXPECT_EQ(program_.LanguageIndex, c.language);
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

TEST_F(MainFormTest, TheCardLoopDisablesTheOtherControlsInTheirOrder) {
  form_.SetOtherControlsEnabled(false);
  EXPECT_EQ(controls_.disabled,
            (std::set<Control>{Control::btnScan, Control::btnBaudRate, Control::btnClear,
                               Control::cmbBaudRate, Control::btnExit}));
  EXPECT_FALSE(form_.OtherControlsEnabled());
  form_.SetOtherControlsEnabled(true);
  EXPECT_TRUE(form_.OtherControlsEnabled());
}

TEST(FormControls, EveryControlHasItsRowItsNameAndAPlaceInsideTheWindow) {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const ControlRow& row = kControls[i];
    EXPECT_EQ(static_cast<std::size_t>(row.control), i) << row.name;
    EXPECT_EQ(ControlNamed(row.name), row.control);
    const bool inWindow = row.parent == Control::frmModule;
    const int width = inWindow ? kClientWidth : RowOf(row.parent).place.width;
    const int height = inWindow ? kClientHeight : RowOf(row.parent).place.height;
    EXPECT_LE(row.place.left + row.place.width, width) << row.name;
    EXPECT_LE(row.place.top + row.place.height, height) << row.name;
  }
  EXPECT_FALSE(ControlNamed("frmModule"));
}

}  // namespace
}  // namespace korvel
