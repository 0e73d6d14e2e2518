// What every operation owes the rest of the tool: nothing on the wire before a scan,
// and the port released and the window idle on every way out, an error included.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "tests/support/operation_test_support.h"
#include "ui/qt/cursor.h"
#include "ui/qt/look.h"

namespace korvel {
namespace {

using test::Shown;
using test::WindowWatch;

// Drives the real form by button presses, with fake modules or silent ports on the other side, and
// checks what reached the wire, the messages and the state the window was left in. WindowWatch
// records what the window showed during an operation, and its onPump hook lets a test act in the
// middle of one. The first suite presses before a scan, the second presses during a scan, and the
// last makes a pause fail while the port is open. ExpectOutcome judges the end of an operation, so
// beeps of an earlier one are forgotten before the next is judged.
constexpr std::int32_t kPort = 3;

// The button is a pointer to member because the rows are built before a form exists; each test
// resolves it against its own form with f.*button.
struct ButtonCase {
  const char* name;
  BitmapButton* TfrmModule::*button;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ButtonCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedBeforeAScan : public test::ToolOnPorts,
                           public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(RefusedBeforeAScan, SendsNoByteAndSaysToScanFirst) {
  auto& module = ModuleOn(kPort);
  // A scan is stored for this very port, and the press must still be refused: a stored result does
  // not stand in for a scan.
  StoreScan({kPort, 5, "19200,e,8,1"});
  TfrmModule& f = Form();
  WindowWatch watch(f);
  Click(f.*GetParam().button);

  // That no frame came can only be seen by waiting, so a passing case spends the whole 200 ms
  // here.
  EXPECT_FALSE(module.WaitForFrames(1, std::chrono::milliseconds(200)));
  ExpectOutcome(false, "Start Scan Module!");
  // Even a refused press goes through a disabled window, but it must not get as far as the
  // blinking or another caption on Read Card, also when Read Card is the button pressed.
  EXPECT_TRUE(watch.sawWindowDisabled);
  EXPECT_FALSE(watch.sawBlinking);
  EXPECT_EQ(Shown(watch.readCardCaptions), std::vector<std::string>{"Read Card"});
  EXPECT_TRUE(watch.enabledChanges.empty());
  EXPECT_EQ(Shown(f.pnCustomer->text()), "Customer : ******************************");
}

// Scan has no row, since it is the operation the refusal asks for.
INSTANTIATE_TEST_SUITE_P(Operations, RefusedBeforeAScan,
                         ::testing::Values(ButtonCase{"BaudRate", &TfrmModule::btnBaudRate},
                                           ButtonCase{"Clear", &TfrmModule::btnClear},
                                           ButtonCase{"ReadCard", &TfrmModule::btnReadCard}),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) {
                           return info.param.name;
                         });

// Presses as a screen reader gives them: through the accessibility action, which
// reaches a control whatever the window's input state.
void PressAccessibly(QWidget* control) {
  // The assertions below return from this helper only, not from the test that calls it, which is
  // why the helper returns void and the tests check the effect of the press themselves.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(accessible->actionInterface(), nullptr);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

using NoOperationInsideAnother = test::ToolOnPorts;

TEST_F(NoOperationInsideAnother, PressesDuringAScanLeaveItExactlyAsIfUndisturbed) {
  // Two silent ports ahead of the module keep the scan going long enough for both rounds of
  // presses.
  auto& com1 = SilentOn(1);
  auto& com2 = SilentOn(2);
  auto& com3 = ModuleOn(3);
  TfrmModule& f = Form();
  WindowWatch watch(f);
  const std::vector<QAbstractButton*> buttons = {f.btnScan, f.btnBaudRate, f.btnClear,
                                                 f.btnReadCard, f.btnExit};
  int pumps = 0;
  bool pressedAccessibly = false;
  bool clickedDirectly = false;
  // Runs inside the scan. The first pump gives the accessible presses; the direct clicks wait
  // until the message names COM2, when the scan is well under way.
  watch.onPump = [&] {
    ++pumps;
    if (!pressedAccessibly) {
      // The flag is set before the presses, so that a press which pumps messages itself cannot
      // start the round again.
      pressedAccessibly = true;
      for (QAbstractButton* button : buttons)
        PressAccessibly(button);
    } else if (!clickedDirectly && Shown(f.pnMsg->text()) == "Scan COM : #2") {
      clickedDirectly = true;
      for (QAbstractButton* button : buttons)
        button->click();
    }
  };
  Click(f.btnScan);

  // Without these two checks the test would pass even if no press had been made.
  ASSERT_TRUE(pressedAccessibly);
  ASSERT_TRUE(clickedDirectly);
  // One undisturbed scan gives seven frames: two S01 attempts on each silent port, then S01, V01
  // and G06 on the module's port. A nested scan, Clear or Read Card would add frames or change
  // their order.
  EXPECT_EQ(test::Wire({{1, &com1}, {2, &com2}, {3, &com3}}),
            (std::vector<std::string>{"COM1 S01 19200,e,8,1", "COM1 S01 19200,e,8,1",
                                      "COM2 S01 19200,e,8,1", "COM2 S01 19200,e,8,1",
                                      "COM3 S01 19200,e,8,1", "COM3 V01 19200,e,8,1",
                                      "COM3 G06 19200,e,8,1"}));
  EXPECT_EQ(Shown(watch.messages),
            (std::vector<std::string>{"Start Scan Module!", "Scan Module (COM:1-16)....",
                                      "Scan COM : #1", "Scan COM : #2", "Scan COM : #3"}));
  ExpectOutcome(true, "Get Module Info Ok. (COM : #3)");
  EXPECT_TRUE(f.isVisible()) << "Exit closed the window inside the scan";
  EXPECT_EQ(Shown(f.btnReadCard->text()), "Read Card");
  EXPECT_FALSE(program().CardReading);

  // Once idle, the same press works again.
  ForgetBeeps();
  PressAccessibly(f.btnClear);
  // The click may come after the press has returned, so the event loop runs for up to 5000 ms
  // until a beep is there; the scan's beeps were forgotten above, so this one belongs to Clear.
  QTRY_COMPARE_WITH_TIMEOUT(beeps().size(), std::size_t{1}, 5000);
  ExpectOutcome(true, "Clear Customer Register Ok");
}

TEST_F(NoOperationInsideAnother, ALanguagePressWhileTheWindowIsDisabledChangesNothing) {
  ModuleOn(3);
  TfrmModule& f = Form();
  WindowWatch watch(f);
  bool pressed = false;
  watch.onPump = [&] {
    // The press waits for the first pump that finds the window disabled, and is made once.
    if (!pressed && !f.form().WindowEnabled()) {
      pressed = true;
      f.btnGB->click();
    }
  };
  Click(f.btnScan);

  ASSERT_TRUE(pressed);
  ExpectOutcome(true, "Get Module Info Ok. (COM : #3)");
  EXPECT_EQ(program().LanguageIndex, 0);
}

// Closes the application's error display as soon as it shows, keeping its text.
class ErrorDisplayCloser {
 public:
  // A message box runs its own event loop and holds up the click that caused it, so the closer
  // must exist before the click; its timer then fires every 10 ms inside that loop.
  ErrorDisplayCloser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr)
        return;
      // One entry for each box closed, so comparing the whole list also catches a second display.
      texts.push_back(box->text().toStdString());
      box->reject();
    });
    timer_.start(10);
  }
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

struct ErrorCase {
  const char* name;
  BitmapButton* TfrmModule::*button;
  std::uint32_t failingPause;  // a pause that comes while the port is open
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class ErrorInsideAnOperation : public test::ToolOnPorts,
                               public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorInsideAnOperation, IsShownWithThePortReleasedAndTheWindowIdle) {
  const ErrorCase& c = GetParam();
  ReadyModuleOn(kPort, test::ContentWithCard("0A1B2C3D"));
  TfrmModule& f = Form();
  ErrorDisplayCloser closer;
  // Armed after the form is built, so that the next pause of this length is the operation's own.
  clock().FailNextPauseOf(c.failingPause);
  Click(f.*c.button);

  EXPECT_EQ(closer.texts, std::vector<std::string>{"the clock stopped."});
  EXPECT_TRUE(f.form().WindowEnabled());
  EXPECT_FALSE(f.tmrBusy->isActive());
  EXPECT_EQ(CurrentScreenCursor(), ScreenCursor::Default);
  EXPECT_FALSE(program().CardReading);
  EXPECT_EQ(Shown(f.btnReadCard->text()), "Read Card");
  EXPECT_EQ(f.pnMsg->Color(), ToQColor(Colour::ActiveCaption));
  for (QWidget* control : {static_cast<QWidget*>(f.btnScan), static_cast<QWidget*>(f.btnBaudRate),
                           static_cast<QWidget*>(f.btnClear), static_cast<QWidget*>(f.cmbBaudRate),
                           static_cast<QWidget*>(f.btnExit)})
    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();

  // Nothing is lost: the tool goes on working.
  ForgetBeeps();
  // This scan has to open the same port again, which a port still held from the failed operation
  // would prevent.
  Click(f.btnScan);
  ExpectOutcome(true, "Get Module Info Ok. (COM : #3)");
}

// Each length must be one the operation really pauses for while its port is open; otherwise the
// failure stays armed and no error is shown.
INSTANTIATE_TEST_SUITE_P(
    Operations, ErrorInsideAnOperation,
    ::testing::Values(ErrorCase{"Scan", &TfrmModule::btnScan, 50},
                      ErrorCase{"BaudRate", &TfrmModule::btnBaudRate, 50},
                      ErrorCase{"Clear", &TfrmModule::btnClear, 100},
                      ErrorCase{"ReadCardDuringAFlash", &TfrmModule::btnReadCard, 300}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvel
