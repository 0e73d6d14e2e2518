// Read Card through the real window: the loop, the cards shown with their red flash,
// the second click that ends it, the language buttons meanwhile, and the outcome.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "tests/support/operation_test_support.h"
#include "ui/qt/look.h"

namespace korvel {
namespace {

using test::Shown;
using test::WindowWatch;
using Texts = std::vector<std::string>;

// Clicks Read Card on the real form while a simulated module answers, and follows the loop from
// inside. The click that starts the loop does not return until the loop is over, so a test sets
// watch.onPump beforehand; that callback runs during the loop, looks at the form and makes the
// click that ends it. What it saw is kept in locals of the test and checked, with the watch's
// records and the commands the module received, once the starting click has returned. A callback
// that made no second click would leave a loop that has started running on.
constexpr std::int32_t kPort = 3;
constexpr char kCard[] = "0A1B2C3D";
constexpr char kCardShown[] = "Card ID: 0A1B2C3D";
constexpr char kInfoOk[] = "Get Module Info Ok. (COM : #3)";

// A minus stands for a control disabled, a plus for one enabled. The tests compare the whole list,
// so a control switched twice, left out or switched in another order fails them.
const Texts kDisabledThenEnabled{"-btnScan",     "-btnBaudRate", "-btnClear",    "-cmbBaudRate",
                                 "-btnExit",     "+btnScan",     "+btnBaudRate", "+btnClear",
                                 "+cmbBaudRate", "+btnExit"};

// The darkest colour inside a button without a picture: its caption's ink.
QRgb CaptionInk(const QImage& window, const QWidget& button) {
  // Six pixels are left out on each side, so that the button's edge is not taken for its caption.
  const QRect inside = button.geometry().adjusted(6, 6, -6, -6);
  // White is the starting point: where nothing darker is drawn, white is what comes back.
  QRgb darkest = qRgb(255, 255, 255);
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb pixel = window.pixel(x, y);
      if (qGray(pixel) < qGray(darkest))
        darkest = pixel;
    }
  }
  return darkest;
}

int YellowPixels(const QImage& window, const QWidget& control) {
  // Only pixels of exactly the palette's yellow count, so a shade blended or greyed from it adds
  // nothing.
  const QRect box = control.geometry();
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x)
      count += window.pixel(x, y) == ToQColor(Colour::Yellow).rgb() ? 1 : 0;
  }
  return count;
}

class CardLoop : public test::ToolOnPorts {
 protected:
  // Between two cards: the flash of the last one is over.
  static bool Between(TfrmModule& f) { return f.pnMsg->Color() != ToQColor(Colour::Red); }

  // Gaps between the reader's frames that showed a card, from CR to CR.
  static std::vector<std::chrono::milliseconds> CardGaps(const sim::ModuleSimulator& module) {
    std::vector<std::chrono::milliseconds> gaps;
    const auto frames = module.Frames();
    // Frame 0 answers the start command and shows no card, so the first gap measured is from frame
    // 1 to frame 2: four frames give two gaps. With fewer than three frames the result is empty.
    for (std::size_t i = 2; i < frames.size(); ++i)
      gaps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(frames[i].crTime -
                                                                           frames[i - 1].crTime));
    return gaps;
  }

  // The state that each way out of a started loop must restore: the flag cleared, the panel back
  // in its resting colour and the five controls usable again.
  void ExpectLoopOver() {
    TfrmModule& f = Form();
    EXPECT_FALSE(program().CardReading);
    EXPECT_EQ(f.pnMsg->Color(), ToQColor(Colour::ActiveCaption));
    for (QWidget* control :
         {static_cast<QWidget*>(f.btnScan), static_cast<QWidget*>(f.btnBaudRate),
          static_cast<QWidget*>(f.btnClear), static_cast<QWidget*>(f.cmbBaudRate),
          static_cast<QWidget*>(f.btnExit)})
      EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  }
};

TEST_F(CardLoop, ShowsEveryCardUntilASecondClickEndsIt) {
  auto& module = ReadyModuleOn(kPort, test::ContentWithCard(kCard));
  TfrmModule& f = Form();
  WindowWatch watch(f);
  bool stopped = false;
  bool windowEnabledInLoop = false;
  bool endedByClick = false;
  QString captionInLoop;
  // Waits for three flashes and for the red to be gone, so the ending click falls between two
  // cards.
  watch.onPump = [&] {
    if (stopped || watch.flashes < 3 || !Between(f))
      return;
    // Set before the click, so that a pump running again while the click is handled returns at the
    // guard above.
    stopped = true;
    windowEnabledInLoop = f.form().WindowEnabled();
    captionInLoop = f.btnReadCard->text();
    QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
    // Read straight after the click, which shows that the click's own handler clears the flag, not
    // a later turn of the loop.
    endedByClick = !program().CardReading;
  };
  Click(f.btnReadCard);

  ASSERT_TRUE(stopped);
  EXPECT_TRUE(windowEnabledInLoop);
  EXPECT_TRUE(endedByClick);
  EXPECT_EQ(Shown(captionInLoop), "Cancel Read Card");
  // At least three cards were flashed, yet the card's text is expected once: the same card read
  // again adds no further entry.
  EXPECT_EQ(Shown(watch.messages), (Texts{kInfoOk, "Read Card", kCardShown}));
  EXPECT_EQ(watch.enabledChanges, kDisabledThenEnabled);
  EXPECT_FALSE(watch.sawBlinking);
  const Texts commands = test::Commands(module);
  // One command starts the loop and three more read the three cards shown.
  EXPECT_GE(commands.size(), 4u);
  EXPECT_TRUE(std::all_of(commands.begin(), commands.end(),
                          [](const std::string& command) { return command == "A00F"; }));
  // The 50 ms pause, the transaction and the 300 ms flash.
  for (const auto gap : CardGaps(module))
    EXPECT_GE(gap.count(), 350);
  const auto pauses = clock().Pauses();
  // One pause of 300 ms belongs to each flash, so the two counts must agree.
  EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 300u), watch.flashes);
  ExpectOutcome(true, "Read Card Ok");
  EXPECT_EQ(Shown(f.btnReadCard->text()), "Read Card");
  ExpectLoopOver();
}

TEST_F(CardLoop, ControlsDisabledByTheLoopLookDisabledAndTheDisabledWindowLooksUnchanged) {
  ReadyModuleOn(kPort, test::ContentWithCard(kCard));
  TfrmModule& f = Form();
  const QImage idle = f.grab().toImage();
  WindowWatch watch(f);
  QImage starting;
  QImage inLoop;
  watch.onPump = [&] {
    if (!f.form().WindowEnabled() && starting.isNull()) {
      // Taken at the first pump that finds the window disabled, which is before the loop proper
      // lets the user click again.
      starting = f.grab().toImage();
    } else if (program().CardReading && inLoop.isNull()) {
      // Filling inLoop before the click also keeps this branch from being entered a second time.
      inLoop = f.grab().toImage();
      QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
    }
  };
  Click(f.btnReadCard);

  ASSERT_FALSE(starting.isNull());
  ASSERT_FALSE(inLoop.isNull());
  const QRgb enabledInk = CaptionInk(idle, *f.btnClear);
  // While an operation holds the whole window nothing greys.
  EXPECT_EQ(CaptionInk(starting, *f.btnClear), enabledInk);
  EXPECT_EQ(CaptionInk(starting, *f.btnBaudRate), CaptionInk(idle, *f.btnBaudRate));
  // In the loop btnClear is greyed like btnBaudRate beside it, and the list loses its colours.
  const QRgb greyed = CaptionInk(inLoop, *f.btnBaudRate);
  EXPECT_NE(greyed, enabledInk);
  EXPECT_EQ(CaptionInk(inLoop, *f.btnClear), greyed);
  // Yellow must be there in the idle window, or finding none during the loop would prove nothing.
  EXPECT_GT(YellowPixels(idle, *f.cmbBaudRate), 0);
  EXPECT_EQ(YellowPixels(inLoop, *f.cmbBaudRate), 0);
  const QImage after = f.grab().toImage();
  EXPECT_EQ(CaptionInk(after, *f.btnClear), enabledInk);
  EXPECT_GT(YellowPixels(after, *f.cmbBaudRate), 0);
}

TEST_F(CardLoop, ALanguageButtonWorksDuringTheLoopAndTheNextClickStillEndsIt) {
  ReadyModuleOn(kPort, test::ContentWithCard(kCard));
  TfrmModule& f = Form();
  WindowWatch watch(f);
  // Stays at -1 until the language has been switched, and then holds the number of flashes seen by
  // that time.
  int flashesAtSwitch = -1;
  bool stopped = false;
  QString captionAfterSwitch;
  watch.onPump = [&] {
    if (!Between(f))
      return;
    // The switch waits for one card and the ending click for two more flashes: switched at flash
    // 1, the loop is ended at flash 3 at the earliest, so cards are read under the new language
    // too.
    if (flashesAtSwitch < 0 && watch.flashes >= 1) {
      QTest::mouseClick(f.btnGB, Qt::LeftButton);
      flashesAtSwitch = watch.flashes;
      captionAfterSwitch = f.btnReadCard->text();
    } else if (!stopped && flashesAtSwitch >= 0 && watch.flashes >= flashesAtSwitch + 2) {
      stopped = true;
      QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
    }
  };
  Click(f.btnReadCard);

  ASSERT_TRUE(stopped);
  EXPECT_EQ(Shown(captionAfterSwitch), "读取卡片");
  // Relabelled, and cards still shown after it.
  const Texts shown = Shown(watch.messages);
  // The search for the card's text starts from the relabelled message, because the card shown
  // before the switch has left the same text earlier in the list.
  const auto relabelled = std::find(shown.begin(), shown.end(), "请先扫描模组!");
  ASSERT_NE(relabelled, shown.end());
  EXPECT_NE(std::find(relabelled, shown.end(), kCardShown), shown.end());
  EXPECT_EQ(program().ToolSettings.LanguageFlag, "ChineseGB");
  ExpectOutcome(true, "读取卡片完成");
  EXPECT_EQ(Shown(f.btnReadCard->text()), "读取卡片");
  ExpectLoopOver();
}

TEST_F(CardLoop, AnyAnswerStartsTheLoopButOnlyACardReplyIsShown) {
  auto& module = ReadyModuleOn(kPort);
  TfrmModule& f = Form();
  WindowWatch watch(f);
  bool stopped = false;
  watch.onPump = [&] {
    // The module starts without a card. Its first four commands, the start and three reads, are
    // therefore answered without one, and a card can be shown from the fifth on.
    if (test::Commands(module).size() == 4)
      module.SetCard(std::string(kCard));
    if (!stopped && watch.flashes >= 1 && Between(f)) {
      stopped = true;
      QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
    }
  };
  Click(f.btnReadCard);

  ASSERT_TRUE(stopped);
  EXPECT_GE(test::Commands(module).size(), 5u);
  // The replies without a card leave no message between the caption and the card.
  EXPECT_EQ(Shown(watch.messages), (Texts{kInfoOk, "Read Card", kCardShown}));
  ExpectOutcome(true, "Read Card Ok");
  ExpectLoopOver();
}

TEST_F(CardLoop, NoAnswerToTheStartAttemptsFlicksTheControlsAndFails) {
  auto& module = ReadyModuleOn(kPort, test::ContentWithCard(kCard));
  module.SetFaults(test::Unanswered({"A00F"}));
  TfrmModule& f = Form();
  WindowWatch watch(f);
  Click(f.btnReadCard);

  // The start is tried twice and then given up. The controls have been disabled by then, unlike
  // when the port does not open, so they must be enabled again.
  EXPECT_EQ(test::Commands(module), Texts(2, "A00F"));
  EXPECT_EQ(watch.enabledChanges, kDisabledThenEnabled);
  ExpectOutcome(false, "Read Card Error");
  EXPECT_EQ(Shown(f.btnReadCard->text()), "Read Card");
  ExpectLoopOver();
}

TEST_F(CardLoop, APortThatDoesNotOpenChangesNoControl) {
  auto& module = ReadyModuleOn(kPort, test::ContentWithCard(kCard));
  TfrmModule& f = Form();
  WindowWatch watch(f);
  // A lock made with flock belongs to the open file, not to the process, so this descriptor shuts
  // out the form's own opening of the device although both are in one process.
  const int fd = ::open(module.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // With LOCK_NB a lock that cannot be had fails at once instead of hanging the test.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
  ::close(fd);

  ExpectPortsReleased();
  EXPECT_TRUE(test::Commands(module).empty());
  EXPECT_EQ(Shown(watch.readCardCaptions), Texts{"Read Card"});
  EXPECT_TRUE(watch.enabledChanges.empty());
  ExpectOutcome(false, "Read Card Error");
}

// Two clicks in one go on "Cancel Read Card": the first ends the loop, the second finds
// it ending and starts no loop inside it.
TEST_F(CardLoop, ADoubleClickOnCancelEndsTheLoopOnce) {
  auto& module = ReadyModuleOn(kPort, test::ContentWithCard(kCard));
  TfrmModule& f = Form();
  WindowWatch watch(f);
  // 0 before the double click and 2 once it is arranged. Each further click that a nested loop
  // needs adds one, so a final 2 means that no such loop ran.
  int clicks = 0;
  std::size_t framesAtClick = 0;
  watch.onPump = [&] {
    if (clicks == 0 && watch.flashes >= 1 && Between(f)) {
      // Counted before the double click is made, as the base for the limit checked at the end.
      framesAtClick = test::Commands(module).size();
      clicks = 2;
      // From a timer of its own, so this watch still looks while a nested loop runs.
      QTimer::singleShot(0, &f, [&] {
        QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
        QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
      });
    } else if (clicks >= 2 && program().CardReading && clicks < 10) {
      // A loop started inside the loop: end it too, so the test can report it.
      QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
      // The limit of 10 keeps the test from clicking for ever if loops went on starting.
      ++clicks;
    }
  };
  Click(f.btnReadCard);

  EXPECT_EQ(clicks, 2) << "a loop ran inside the loop";
  // At most the turn under way when the clicks came.
  EXPECT_LE(test::Commands(module).size(), framesAtClick + 1);
  ExpectOutcome(true, "Read Card Ok");
  ExpectLoopOver();
}

}  // namespace
}  // namespace korvel
