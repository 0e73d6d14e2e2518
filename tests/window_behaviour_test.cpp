// The window at work: its texts in three languages, the language buttons, the
// busy state and blinking lamp, input while disabled, closing, the outcome signal
// and the return to idle.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QGlyphRun>
#include <QShowEvent>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextLayout>
#include <QTimerEvent>
#include <QWindow>
#include <stdexcept>

#include "core/idle_guard.h"
#include "tests/support/ui_test_support.h"
#include "ui/qt/cursor.h"
#include "ui/qt/look.h"
#include "ui/qt/pictures.h"

namespace korvel {
namespace {

using test::Utf8;
using test::WindowFixture;

// One language as the tests see it: `flag` is the text kept in the settings, `index` the number
// the running program uses. `texts` must keep the order of ElevenTexts(), because the two lists
// are compared position by position.
struct LanguageCase {
  const char* name;
  const char* flag;
  std::int32_t index;
  // A pointer to the click handler, so a test can call it directly on the form without a mouse
  // event or a visible button.
  void (MainForm::*button)();
  // Title, pnMsg, pnSerial, pnVersion, pnCustomer, lblBaudRate, btnScan, btnBaudRate,
  // btnExit, btnClear, btnReadCard.
  std::array<const char*, 11> texts;
};

// GoogleTest finds this by argument lookup and prints the name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* os) {
  *os << c.name;
}

const LanguageCase kEnglish{
    "English",
    "English",
    0,
    &MainForm::btnEngClick,
    {"KORVEL V5 Tools 0102", "Start Scan Module!", "S/N : ________", "VER : ________________",
     "Customer : ******************************", "BaudRate:", "Scan Module",
     "Set Module Baud Rate (Reset)", "Exit", "Clear Customer Register", "Read Card"}};
const LanguageCase kSimplified{
    "SimplifiedChinese",
    "ChineseGB",
    1,
    &MainForm::btnGBClick,
    {"KORVEL V5 工具程式 0102", "请先扫描模组!", "序号 : ________", "版本 : ________________",
     "注册单位 : ******************************", "通讯速度:", "扫描模组", "设定通讯速度(重置)",
     "结束", "清除注册单位", "读取卡片"}};
// The title and the version text are the same as in kSimplified. The other nine differ, so a
// mix-up of the two Chinese languages still fails the comparison.
const LanguageCase kTraditional{
    "TraditionalChinese",
    "ChineseBIG5",
    2,
    &MainForm::btnBIG5Click,
    {"KORVEL V5 工具程式 0102", "請先掃描模組!", "序號 : ________", "版本 : ________________",
     "註冊單位 : ******************************", "通訊速度:", "掃描模組", "設定通訊速度(重置)",
     "結束", "清除註冊單位", "讀取卡片"}};

// The order is that of LanguageCase::texts; a control added or moved here must be added or moved
// in all three language tables too.
std::vector<QString> ElevenTexts(TfrmModule& f) {
  return {f.windowTitle(),      f.pnMsg->text(),       f.pnSerial->text(),   f.pnVersion->text(),
          f.pnCustomer->text(), f.lblBaudRate->text(), f.btnScan->text(),    f.btnBaudRate->text(),
          f.btnExit->text(),    f.btnClear->text(),    f.btnReadCard->text()};
}

std::vector<QString> Expected(const LanguageCase& c) {
  std::vector<QString> texts;
  for (const char* text : c.texts)
    texts.push_back(Utf8(text));
  return texts;
}

// Every glyph of `text` exists in the fonts the control would use.
void ExpectAllGlyphs(const QString& text, const QFont& font) {
  // A QTextLayout has no glyph runs until a line has been created between beginLayout() and
  // endLayout(). Without these steps the loop below would see nothing and the check would pass for
  // any text.
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    // Glyph index 0 is the font's "missing character" glyph, the empty box a user would see.
    for (quint32 glyph : run.glyphIndexes())
      EXPECT_NE(glyph, 0u) << text.toStdString();
  }
}

class Languages : public testing::TestWithParam<LanguageCase>, public WindowFixture {};

TEST_P(Languages, StoredLanguageLabelsTheWindowWhenShown) {
  const LanguageCase c = GetParam();
  // The flag has to be stored before form() is called. The index is then checked before show(),
  // which separates reading the setting from labelling the controls.
  StoreLanguageFlag(c.flag);
  TfrmModule& f = form();
  EXPECT_EQ(program().LanguageIndex, c.index);
  f.show();
  EXPECT_EQ(ElevenTexts(f), Expected(c));
  // What FormShow leaves alone.
  EXPECT_EQ(f.btnEng->text(), "English");
  EXPECT_TRUE(f.btnGB->text().isEmpty());
  EXPECT_EQ(f.cmbBaudRate->currentText(), "19200,e,8,1");
  EXPECT_EQ(f.shComm->BrushColor(), ToQColor(Colour::Red));
}

TEST_P(Languages, ButtonSwitchesSavesAndRelabels) {
  const LanguageCase c = GetParam();
  // The start must differ from the language being pressed: English starts from ChineseBIG5, and
  // both Chinese cases start from English. Otherwise the switch would leave nothing to see.
  StoreLanguageFlag(c.index == 0 ? "ChineseBIG5" : "English");
  TfrmModule& f = form();
  f.show();
  (f.form().*(c.button))();
  // The choice has to arrive in three places: the index in use, the settings in memory and the
  // stored settings. Checking one would not reveal that another was missed.
  EXPECT_EQ(program().LanguageIndex, c.index);
  EXPECT_EQ(program().ToolSettings.LanguageFlag, c.flag);
  EXPECT_EQ(StoredLanguageFlag(), c.flag);
  EXPECT_EQ(ElevenTexts(f), Expected(c));
}

TEST_P(Languages, PressingTheLanguageInUseStillSavesAndRelabels) {
  const LanguageCase c = GetParam();
  StoreLanguageFlag(c.flag);
  TfrmModule& f = form();
  f.show();
  // The language does not change in this test, so only an overwritten foreign flag can prove that
  // the press saved anything. In the same way, the two panel texts set next prove the relabelling.
  StoreLanguageFlag("Klingon");  // changed behind the window's back
  f.pnMsg->setText("Get Module Info Ok. (COM : #3)");
  f.pnSerial->setText("S/N : 12345678");
  (f.form().*(c.button))();
  EXPECT_EQ(StoredLanguageFlag(), c.flag);
  EXPECT_EQ(ElevenTexts(f), Expected(c));
}

TEST_P(Languages, TextsHaveAllTheirGlyphsAndFitTheirControls) {
  const LanguageCase c = GetParam();
  StoreLanguageFlag(c.flag);
  TfrmModule& f = form();
  f.show();
  for (Panel* panel : {f.pnMsg, f.pnSerial, f.pnVersion, f.pnCustomer}) {
    ExpectAllGlyphs(panel->text(), panel->font());
    // The caption rectangle is compared, not the panel's full width, since that is the part the
    // text may use.
    EXPECT_LE(QFontMetrics(panel->font()).horizontalAdvance(panel->text()),
              panel->CaptionRect().width())
        << panel->objectName().toStdString();
  }
  ExpectAllGlyphs(f.lblBaudRate->text(), f.lblBaudRate->font());
  EXPECT_LE(QFontMetrics(f.lblBaudRate->font()).horizontalAdvance(f.lblBaudRate->text()),
            f.lblBaudRate->width());
  for (QPushButton* button : {f.btnScan, f.btnBaudRate, f.btnExit, f.btnClear, f.btnReadCard}) {
    ExpectAllGlyphs(button->text(), button->font());
    // The text shares the button with its icon, so the icon's width and a further 16 pixels are
    // added before comparing. A longer translation or a larger icon can break this.
    const int needed = QFontMetrics(button->font()).horizontalAdvance(button->text()) +
                       button->iconSize().width() + 16;
    EXPECT_LE(needed, button->width()) << button->objectName().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(All, Languages, testing::Values(kEnglish, kSimplified, kTraditional),
                         [](const testing::TestParamInfo<LanguageCase>& info) {
                           return std::string(info.param.name);
                         });

class Window : public testing::Test, public WindowFixture {};

TEST_F(Window, FreshStartShowsBlankPanelsRedLampLockedListOnDefault) {
  TfrmModule& f = form();
  f.show();
  EXPECT_EQ(f.shComm->BrushColor(), ToQColor(Colour::Red));
  EXPECT_EQ(f.pnSerial->text(), "S/N : ________");
  EXPECT_EQ(f.pnVersion->text(), "VER : ________________");
  EXPECT_EQ(f.pnCustomer->text(), "Customer : ******************************");
  EXPECT_TRUE(f.chkLock->isChecked());
  EXPECT_EQ(f.cmbBaudRate->currentText(), "19200,e,8,1");
  EXPECT_EQ(program().ToolSettings.LanguageFlag, "English");
  // No port has been found by a scan yet, so the number stays 0.
  EXPECT_EQ(program().ToolSettings.ScanCommNo, 0);
  EXPECT_FALSE(std::filesystem::exists(registryFile())) << "showing the window saves nothing";
}

// A settings file the window cannot read: one line on standard error for the load and
// one for each save it then refuses; the window looks and works as on a first run.
TEST_F(Window, UnreadableSettingsAreSaidOnStandardErrorAndNothingMoreIsShown) {
  const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACH";
  // The temporary stream is closed at the end of this statement, so the damaged text is on disk
  // before form() loads the settings.
  std::ofstream(registryFile(), std::ios::binary) << damaged;
  // Capturing has to start before form(), because the warning about the load is written before the
  // window is shown.
  testing::internal::CaptureStderr();
  TfrmModule& f = form();
  f.show();
  // The language press is the one action here that saves, and so the source of the second warning.
  f.form().btnGBClick();
  const std::string written = testing::internal::GetCapturedStderr();

  const std::string cause = registryFile().string() + ": not a readable .reg file\n";
  EXPECT_NE(written.find("korvel-tools: warning: the settings were not read, the defaults stand: " +
                         cause),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("korvel-tools: warning: the settings were not saved: " + cause),
            std::string::npos)
      << written;
  int lines = 0;
  // Counts the prefix wherever it occurs; moving on by one character keeps find() from returning
  // the same place again.
  for (auto at = written.find("korvel-tools:"); at != std::string::npos;
       at = written.find("korvel-tools:", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2) << written;
  // The refused save does not undo the switch: the window is relabelled for this run, while the
  // damaged file below stays byte for byte as it was.
  EXPECT_EQ(ElevenTexts(f), Expected(kSimplified));
  EXPECT_EQ(f.shComm->BrushColor(), ToQColor(Colour::Red));
  std::ifstream in(registryFile(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

TEST_F(Window, WindowManagerShowingItAgainKeepsPanelTexts) {
  TfrmModule& f = form();
  f.show();
  f.pnMsg->setText("Card ID: 12345678");
  QShowEvent restored;  // as when the window manager un-minimizes the window
  // Qt marks events from the window system as spontaneous. That mark is what tells this show event
  // from the program's own show(), which resets the panel texts.
  QSpontaneKeyEvent::setSpontaneous(&restored);
  QCoreApplication::instance()->notify(&f, &restored);  // sendEvent would clear the flag
  EXPECT_EQ(f.pnMsg->text(), "Card ID: 12345678");
}

TEST_F(Window, SetBusyOnEnablesTheTimerBeforeDisablingTheWindow) {
  TfrmModule& f = form();
  std::vector<std::pair<bool, bool>> changes;  // window enabled, timer running
  QObject::connect(&f, &TfrmModule::windowEnabledChanged, [&](bool enabled) {
    changes.push_back({enabled, f.tmrBusy->isActive()});
  });
  f.form().SetBusy(1);
  EXPECT_FALSE(f.form().WindowEnabled());
  EXPECT_TRUE(f.tmrBusy->isActive());
  f.form().SetBusy(0);
  EXPECT_TRUE(f.form().WindowEnabled());
  EXPECT_FALSE(f.tmrBusy->isActive());
  // The first pair shows the timer already running at the moment the window is disabled. The
  // second shows the window enabled again while the timer still runs, so the timer stops last.
  const std::vector<std::pair<bool, bool>> expected = {{false, true}, {true, true}};
  EXPECT_EQ(changes, expected);
}

TEST_F(Window, OnlyOneMeansBusy) {
  TfrmModule& f = form();
  // Any value other than 1 means idle. From idle, 2 changes nothing; below, 255 ends a busy state
  // that 1 began, just as 0 would.
  f.form().SetBusy(2);
  EXPECT_TRUE(f.form().WindowEnabled());
  EXPECT_FALSE(f.tmrBusy->isActive());
  f.form().SetBusy(1);
  f.form().SetBusy(255);
  EXPECT_TRUE(f.form().WindowEnabled());
  EXPECT_FALSE(f.tmrBusy->isActive());
}

// One tick of the real timer, as the event loop would deliver it.
void Tick(TfrmModule& f) {
  // QTimer reacts only to an event that carries its own id, and it has a valid id only while it
  // runs. Call this between SetBusy(1) and SetBusy(0); the tick is handled before sendEvent()
  // returns.
  QTimerEvent tick(f.tmrBusy->timerId());
  QCoreApplication::sendEvent(f.tmrBusy, &tick);
}

TEST_F(Window, BlinkPhaseCarriesOverFromOneBusyPeriodToTheNext) {
  TfrmModule& f = form();
  f.form().SetBusy(1);
  Tick(f);
  EXPECT_EQ(f.shComm->BrushColor(), ToQColor(Colour::Red));
  Tick(f);
  EXPECT_EQ(f.shComm->BrushColor(), ToQColor(Colour::Yellow));
  Tick(f);
  EXPECT_EQ(f.shComm->BrushColor(), ToQColor(Colour::Red));
  // The phase is kept in Tag and not reset by SetBusy(0). Three ticks gave red, yellow, red, so
  // the next busy period goes on with yellow; a reset phase would show red first.
  EXPECT_EQ(f.form().tmrBusy.Tag, 1);
  f.form().SetBusy(0);
  EXPECT_EQ(f.shComm->BrushColor(), ToQColor(Colour::Red))
      << "the lamp keeps the last tick's colour";
  f.form().SignalOutcome(Outcome::Success);
  f.form().SetBusy(1);
  // White is neither blink colour, so the yellow expected next must come from the tick and not
  // from the success signal above.
  f.shComm->SetBrushColor(ToQColor(Colour::White));
  Tick(f);
  EXPECT_EQ(f.shComm->BrushColor(), ToQColor(Colour::Yellow)) << "after an odd number of ticks";
  Tick(f);
  EXPECT_EQ(f.shComm->BrushColor(), ToQColor(Colour::Red));
  f.form().SetBusy(0);
}

TEST_F(Window, DisabledWindowIgnoresClicksAndKeysButLooksTheSame) {
  TfrmModule& f = form();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QSignalSpy scans(f.btnScan, &QPushButton::clicked);
  // Taken before disabling, to compare pixel by pixel: the window as a whole must not turn grey
  // when it stops taking input.
  const QImage before = f.grab().toImage();
  f.form().SetWindowEnabled(false);
  EXPECT_EQ(f.grab().toImage(), before);
  QTest::mouseClick(f.btnGB, Qt::LeftButton);
  QTest::mouseClick(f.chkLock, Qt::LeftButton);
  QTest::mouseClick(f.btnScan, Qt::LeftButton);
  f.btnScan->setFocus();
  QTest::keyClick(f.btnScan, Qt::Key_Space);
  QTest::keyClick(f.btnScan, Qt::Key_Return);
  f.cmbBaudRate->setFocus();
  QTest::keyClick(f.cmbBaudRate, Qt::Key_Down);
  EXPECT_EQ(program().LanguageIndex, 0);
  EXPECT_TRUE(f.chkLock->isChecked());
  EXPECT_EQ(scans.count(), 0);
  // Index 5 is the entry the list starts on, so the Down key has moved nothing.
  EXPECT_EQ(f.cmbBaudRate->currentIndex(), 5);
  EXPECT_FALSE(std::filesystem::exists(registryFile()));

  // The same clicks now work. This shows that they were aimed correctly before and that the
  // disabled state alone held them back.
  f.form().SetWindowEnabled(true);
  QTest::mouseClick(f.btnGB, Qt::LeftButton);
  QTest::mouseClick(f.chkLock, Qt::LeftButton);
  EXPECT_EQ(program().LanguageIndex, 1);
  EXPECT_FALSE(f.chkLock->isChecked());
  EXPECT_EQ(StoredLanguageFlag(), "ChineseGB");
}

TEST_F(Window, DisablingOneControlGreysIt) {
  TfrmModule& f = form();
  f.show();
  const QImage enabled = f.btnExit->grab().toImage();
  f.btnExit->setEnabled(false);
  EXPECT_NE(f.btnExit->grab().toImage(), enabled);
  // The picture is converted first because QImage's comparison also requires equal pixel formats.
  const QImage shown = f.btnExit->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage();
  EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
            PictureImage(Picture::Exit, 1, PictureLook::Greyed));
}

TEST_F(Window, EnterClicksScanUnlessAnotherButtonHasTheFocus) {
  TfrmModule& f = form();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QSignalSpy scans(f.btnScan, &QPushButton::clicked);
  f.chkLock->setFocus();
  QTest::keyClick(f.chkLock, Qt::Key_Return);
  f.cmbBaudRate->setFocus();
  QTest::keyClick(f.cmbBaudRate, Qt::Key_Enter);
  // One scan from the check box with Return and one from the list with Enter: both keys count, and
  // neither control keeps them for itself.
  EXPECT_EQ(scans.count(), 2);
  f.btnGB->setFocus();
  QTest::keyClick(f.btnGB, Qt::Key_Return);
  EXPECT_EQ(scans.count(), 2);
  // The focused button took the key itself, so the language changed and the scan count stayed at
  // 2.
  EXPECT_EQ(program().LanguageIndex, 1);
}

TEST_F(Window, WindowManagerCloseIsIgnoredExitCloses) {
  TfrmModule& f = form();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QCloseEvent fromWindowManager;
  // The event goes to the native window's QWindow, the way a window manager's request arrives.
  // windowHandle() is null until the window has been created, so show() must come first.
  QCoreApplication::sendEvent(f.windowHandle(), &fromWindowManager);
  EXPECT_TRUE(f.isVisible());
  f.btnExit->click();
  EXPECT_FALSE(f.isVisible());
}

struct OutcomeCase {
  const char* name;
  Outcome outcome;
  QColor lamp;
  test::ToneCall beep;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
  *os << c.name;
}

class OutcomeSignal : public testing::TestWithParam<OutcomeCase>, public WindowFixture {};

TEST_P(OutcomeSignal, SetsTheLampAndSoundsTheTone) {
  const OutcomeCase c = GetParam();
  TfrmModule& f = form();
  f.show();
  // A fresh lamp is already red, so without this step the failure case would pass even if
  // SignalOutcome() never touched the lamp.
  f.shComm->SetBrushColor(ToQColor(Colour::White));
  f.form().SignalOutcome(c.outcome);
  EXPECT_EQ(f.shComm->BrushColor(), c.lamp);
  EXPECT_EQ(beeps(), std::vector<test::ToneCall>{c.beep});
}

// The lamp colours are written as plain RGB values and not through ToQColor(), so a wrong colour
// mapping fails here as well.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeSignal,
    testing::Values(OutcomeCase{"Success", Outcome::Success, QColor(255, 255, 0), {1000, 300}},
                    OutcomeCase{"Failure", Outcome::Failure, QColor(255, 0, 0), {300, 300}}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(Window, SetCaptionDecodesInTheCurrentLanguage) {
  TfrmModule& f = form();
  // Only the index is set, without pressing a button, so nothing is saved or relabelled and
  // SetCaption() alone is tested. The index decides how the bytes are decoded.
  program().LanguageIndex = 2;
  f.SetCaption(*f.pnMsg, f.form().Message(21));
  EXPECT_EQ(f.pnMsg->text(), Utf8("模組沒有連線"));
  f.SetCaption(*f.btnReadCard, "\xA8\xFA\xAE\xF8");  // 取消 in Big5
  EXPECT_EQ(f.btnReadCard->text(), Utf8("取消"));
  program().LanguageIndex = 0;
  f.SetCaption(f, "KORVEL");
  EXPECT_EQ(f.windowTitle(), "KORVEL");
}

TEST_F(Window, IdleGuardRestoresIdleWhenAnOperationThrows) {
  TfrmModule& f = form();
  try {
    // The guard lives inside the try block, so it is destroyed while the exception unwinds, before
    // the handler is entered. Declared outside, it would still be waiting when the checks run.
    IdleGuard guard(program().workbench(), f.form());
    SetScreenCursor(ScreenCursor::Hourglass);
    f.form().SetBusy(1);
    throw std::runtime_error("lost");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(f.form().WindowEnabled());
  EXPECT_FALSE(f.tmrBusy->isActive());
  EXPECT_EQ(CurrentScreenCursor(), ScreenCursor::Default);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ScreenCursor, IsOneValueNotAStack) {
  // Qt's override cursor needs a running application object.
  test::Application();
  SetScreenCursor(ScreenCursor::Hourglass);
  // Qt itself stacks override cursors, so two plain calls would need two restores. Here a single
  // Default must clear both, and a second Default with nothing set must do no harm.
  SetScreenCursor(ScreenCursor::Hourglass);
  EXPECT_EQ(CurrentScreenCursor(), ScreenCursor::Hourglass);
  SetScreenCursor(ScreenCursor::Default);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  SetScreenCursor(ScreenCursor::Default);
  EXPECT_EQ(CurrentScreenCursor(), ScreenCursor::Default);
}

// Not a check: pictures of the window in each language, for people to look at.
TEST_P(Languages, Screenshot) {
  const LanguageCase c = GetParam();
  StoreLanguageFlag(c.flag);
  TfrmModule& f = form();
  f.show();
  // The macro has to expand to a string literal, because QStringLiteral is built at compile time.
  const QString dir = QStringLiteral(KORVEL_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  const char* suffix = c.index == 0 ? "en" : c.index == 1 ? "gb" : "big5";
  const QImage shot = f.grab().toImage();
  // grab() gives device pixels, so this size holds only at a scale factor of 1. A changed window
  // size or a picture that cannot be saved does fail the test.
  EXPECT_EQ(shot.size(), QSize(459, 425));
  EXPECT_TRUE(shot.save(dir + QStringLiteral("/window-%1.png").arg(QLatin1String(suffix))));
}

}  // namespace
}  // namespace korvel
