// Start-up, the message loop, shutdown and the error display, with the real entry
// routine on the offscreen platform.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <stdexcept>

#include "tests/support/ui_test_support.h"
#include "ui/qt/main_window.h"

namespace korvel {
namespace {

using test::TempDir;

// `message` goes into ErrorDisplayText and `shown` is the exact text expected back; a row with
// both alike says that nothing may be added.
struct EndingCase {
  const char* name;
  const char* message;
  const char* shown;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.name;
}

class FullStopRule : public testing::TestWithParam<EndingCase> {};

// The last character is weighed against the full stop, 0x2E: a hyphen (0x2D) or closing
// parenthesis (0x29) sorts before it and gets nothing, a slash (0x2F) sorts after it and gets a
// stop. The byte 0xBC has to count as 188; as a negative signed char it would sort before the
// stop. An empty message has no last character and stays empty.
TEST_P(FullStopRule, AppendsAStopOnlyAfterCharactersThatSortAfterIt) {
  EXPECT_EQ(ErrorDisplayText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, FullStopRule,
    testing::Values(EndingCase{"FullStop", "Port gone.", "Port gone."},
                    EndingCase{"Exclamation", "Port gone!", "Port gone!"},
                    EndingCase{"Parenthesis", "Port gone (COM3)", "Port gone (COM3)"},
                    EndingCase{"Comma", "Port gone,", "Port gone,"},
                    EndingCase{"Hyphen", "Port-", "Port-"},
                    EndingCase{"Space", "Port gone ", "Port gone "},
                    EndingCase{"Letter", "Port gone", "Port gone."},
                    EndingCase{"Digit", "Error 5", "Error 5."}, EndingCase{"Slash", "a/", "a/."},
                    EndingCase{"Colon", "Error:", "Error:."},
                    EndingCase{"NonAsciiByte", "Fehler \xC3\xBC", "Fehler \xC3\xBC."},
                    EndingCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// Runs the real entry routine with extra arguments (which it must ignore); `drive`
// is called on the shown window and must end the loop. A watchdog ends a stuck loop.
class EntryRoutine : public testing::Test {
 protected:
  // Has to happen before Run, since Qt picks its platform when the application object is made.
  EntryRoutine() { test::UseOffscreenEnvironment(home_); }

  int Run(const std::function<void(TfrmModule&)>& drive) {
    char name[] = "korvel-tools";
    char arg1[] = "--scan";
    char arg2[] = "COM3";
    char* argv[] = {name, arg1, arg2, nullptr};
    int argc = 3;
    return RunApplication(argc, argv, test::TestParts(home_, beeps_), [&](TfrmModule& form) {
      // Set before `drive`, so it covers whatever `drive` leaves undone. The loop then ends with
      // 7, which no test here expects.
      QTimer::singleShot(20000, [this] {
        timedOut_ = true;
        QCoreApplication::exit(7);
      });
      drive(form);
    });
  }

  TempDir home_;
  std::shared_ptr<std::vector<test::ToneCall>> beeps_ =
      std::make_shared<std::vector<test::ToneCall>>();
  bool timedOut_ = false;
};

TEST_F(EntryRoutine, ExitEndsTheLoopWithZeroAfterAnIgnoredWindowManagerClose) {
  bool visibleAfterClose = false;
  bool titled = false;
  const int code = Run([&](TfrmModule& form) {
    // The zero timer puts these steps off until the event loop runs. They may refer to the test's
    // locals because Run returns only after the loop has ended.
    QTimer::singleShot(0, [&] {
      QCloseEvent fromWindowManager;
      // sendEvent delivers at once, so the visibility read next is the state after the close was
      // handled.
      QCoreApplication::sendEvent(form.windowHandle(), &fromWindowManager);
      visibleAfterClose = form.isVisible();
      titled = form.windowTitle() == "KORVEL V5 Tools 0102";
      form.btnExit->click();
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(timedOut_);
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_TRUE(titled);
}

// Calls `onHide` when the watched window is hidden.
class HideWatcher : public QObject {
 public:
  explicit HideWatcher(std::function<void()> onHide) : onHide_(std::move(onHide)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide)
      onHide_();
    // False passes the event on: the watcher only looks, and the window hides as usual.
    return false;
  }

 private:
  std::function<void()> onHide_;
};

TEST_F(EntryRoutine, QuitClosesTheWindowAndEndsAnyCardLoop) {
  bool hidden = false;
  // Starts true, so the last check also fails when no hide event comes. The value is taken at the
  // moment of hiding: CardReading must be cleared by then, not merely later.
  bool cardReadingWhenHidden = true;
  std::unique_ptr<HideWatcher> watcher;
  const int code = Run([&](TfrmModule& form) {
    form.form().program().CardReading = true;
    watcher = std::make_unique<HideWatcher>([&] {
      hidden = true;
      cardReadingWhenHidden = form.form().program().CardReading;
    });
    form.installEventFilter(watcher.get());
    // Called from inside the running loop, because quit does nothing while no loop runs.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(timedOut_);
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(cardReadingWhenHidden);
}

struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int count = 0;
};

// Polls for the error display, records and closes it; once one was closed, `after` runs.
void CloseErrorDisplays(ShownBox& shown, std::function<void()> after) {
  // Owned by the application object, so call this only once that exists, as from the callback
  // given to Run.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, &shown, after] {
    // A modal box runs an event loop of its own in which this timer keeps firing, so the box can
    // be read and closed while the code that opened it still waits.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown.title = box->windowTitle();
      shown.text = box->text();
      shown.icon = box->icon();
      ++shown.count;
      box->button(QMessageBox::Ok)->click();
    } else if (shown.count > 0) {
      // Reached on a later tick, when no box is open any more. Stopping first keeps `after` from
      // running again.
      poll->stop();
      if (after)
        after();
    }
  });
  poll->start(10);
}

TEST_F(EntryRoutine, AnErrorInAHandlerIsShownAndTheLoopGoesOn) {
  ShownBox shown;
  bool stillRunning = false;
  const int code = Run([&](TfrmModule& form) {
    // Polling has to start before the throw, as nothing else would close the box.
    CloseErrorDisplays(shown, [&] {
      stillRunning = form.isVisible();
      form.btnExit->click();
    });
    QTimer::singleShot(0, [] { throw std::runtime_error("Port gone"); });
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(timedOut_);
  EXPECT_EQ(shown.count, 1);
  EXPECT_EQ(shown.title, "KORVEL V5 Tools");
  EXPECT_EQ(shown.text, "Port gone.");
  EXPECT_EQ(shown.icon, QMessageBox::Critical);
  EXPECT_TRUE(stillRunning);
}

TEST_F(EntryRoutine, AnErrorAtStartUpIsShownAndGivesZero) {
  ShownBox shown;
  const int code = Run([&](TfrmModule&) {
    CloseErrorDisplays(shown, {});
    // Thrown out of `drive` itself, not out of an event handler. The closing '!' (0x21) sorts
    // before the full stop, so the text is shown unchanged.
    throw std::runtime_error("Cannot create the window!");
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown.count, 1);
  EXPECT_EQ(shown.title, "KORVEL V5 Tools");
  EXPECT_EQ(shown.text, "Cannot create the window!");
}

}  // namespace
}  // namespace korvel
