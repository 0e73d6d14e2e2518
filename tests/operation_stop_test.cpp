// A stop asked by the face, on the core alone: each operation ends at its next safe point,
// between transactions, with the port closed, the window idle, no outcome and no error,
// and a scan's save finished once begun.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

using Texts = std::vector<std::string>;
// Runs the operations through MainForm with recording controls and fake ports instead of a window
// and real devices. Each test hands the click a predicate that says when a stop is asked, and then
// compares the frames sent, the result and the state left in the program and the view. The first
// suite ties the stop to the number of frames already sent, the second to a port that failed to
// open, and the last test checks that a stop does not carry over to the next operation.
constexpr std::int32_t kModulePort = 3;

// Gives a frame in the form the fake ports record it: Frame("S01") is "COM3 S01 19200,e,8,1".
std::string Frame(const char* command) {
  return "COM" + std::to_string(kModulePort) + " " + command + " 19200,e,8,1";
}

// In each row the wire holds exactly stopAfter frames, which is the point of the table: once the
// stop is asked, no further frame goes out.
struct StopCase {
  const char* name;
  Control button;          // the click that runs the operation
  bool silentPortsBefore;  // COM1 and COM2 open and answer nothing
  sim::ModuleContent content;
  sim::Faults faults;
  bool ready;                 // a scan made the module ready on its port beforehand
  // With 0 the stop is already asked before the first frame.
  std::size_t stopAfter;      // the stop is asked once this many frames went out
  Texts wire;                 // every frame sent
  std::optional<int> stored;  // the port the settings file remembers after; none: no file
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class OperationStopTest : public testing::Test {
 protected:
  // The fake ports go into the parts before these are moved into the Program, and ports_ keeps a
  // plain pointer to them for the tests. The pump is set before the form is built, so waits in the
  // link reach the recording view from the first click on.
  OperationStopTest() {
    ProgramParts parts = test::TestParts(dir_, beeps_);
    ports_ = &test::UseFakePorts(parts);
    program_ = std::make_unique<Program>(std::move(parts));
    program_->link().SetMessagePump([this] { view_.ProcessMessages(); });
    form_ = std::make_unique<MainForm>(*program_, view_);
  }

  // The click on `button`, with the stop `stop` asks for.
  std::optional<OperationResult> Click(Control button, std::function<bool()> stop) {
    return test::RunClick(*form_, view_, button, std::move(stop));
  }

  // The order of these members matters: they are destroyed in reverse, so the form goes first,
  // then the program, while the view, the folder and the list of beeps they use are still there.
  test::RecordingControls view_;
  test::TempDir dir_;
  std::shared_ptr<std::vector<test::ToneCall>> beeps_ =
      std::make_shared<std::vector<test::ToneCall>>();
  test::FakeModuleBackend* ports_ = nullptr;
  std::unique_ptr<Program> program_;
  std::unique_ptr<MainForm> form_;
};

class OperationStop : public OperationStopTest, public testing::WithParamInterface<StopCase> {};

TEST_P(OperationStop, EndsAtTheNextSafePointAsItsOwnEndWould) {
  const StopCase& c = GetParam();
  // The scan comes to COM1 and COM2 before the module's port, so these give it attempts that fail
  // and a step from one port to the next.
  if (c.silentPortsBefore) {
    ports_->AddSilentPort(1);
    ports_->AddSilentPort(2);
  }
  ports_->AddModule(kModulePort, c.content, c.faults);
  // Sets by hand what a scan would have left, so that the wire starts empty and stopAfter counts
  // the frames of the tested operation alone.
  if (c.ready) {
    program_->ToolSettings.ScanCommNo = kModulePort;
    program_->ModuleReady = true;
  }
  // The stop depends on frames sent and not on time, so it falls at the same point of the
  // operation in each run.
  const std::optional<OperationResult> result =
      Click(c.button, [&] { return ports_->wire().size() >= c.stopAfter; });

  EXPECT_EQ(ports_->wire(), c.wire);
  // An assertion that ends the test, because the next line reads the result.
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->stopped);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(view_.errors.empty()) << "a stop is no error: " << view_.errors.front();
  // No lamp and no beep together mean that no outcome was announced, neither success nor failure.
  EXPECT_TRUE(view_.lamps.empty());
  EXPECT_TRUE(beeps_->empty());
  EXPECT_EQ(ports_->openPorts(), 0);
  EXPECT_FALSE(program_->OperationRunning);
  EXPECT_FALSE(program_->CardReading);
  EXPECT_TRUE(view_.windowEnabled);
  EXPECT_FALSE(view_.busy);
  EXPECT_FALSE(view_.flashing);
  EXPECT_TRUE(view_.otherControlsEnabled);
  EXPECT_EQ(view_.cursor, ScreenCursor::Default);
  // Read back from the file into fresh settings, so this checks what was saved and not what the
  // program holds in memory.
  if (c.stored) {
    ToolSettings settings;
    std::int32_t language = 0;
    LoadSettings(program_->registryFile(), settings, language);
    EXPECT_EQ(settings.ScanCommNo, *c.stored);
  } else {
    // For the rows made ready by hand this also shows that the port set in memory was not written
    // out by the stop.
    EXPECT_FALSE(std::filesystem::exists(program_->registryFile()));
  }
}

// With COM1 silent, a stop after one S01 drops the second attempt, and a stop after two means COM2
// is not tried. With the module on COM3, one S01 finds it: V01 and G06 are not sent, yet port 3 is
// saved. In the baud rate row S01 is answered and E015 is not, so the stop falls before E015 would
// be repeated. Clear stops after S01, before its own command, and the card loop ends after its
// third poll.
INSTANTIATE_TEST_SUITE_P(
    Operations, OperationStop,
    testing::Values(StopCase{.name = "ScanAskedBeforeItBegins",
                             .button = Control::btnScan,
                             .silentPortsBefore = false,
                             .content = {},
                             .faults = {},
                             .ready = false,
                             .stopAfter = 0,
                             .wire = {},
                             .stored = std::nullopt},
                    StopCase{.name = "ScanAtThePauseBetweenAttempts",
                             .button = Control::btnScan,
                             .silentPortsBefore = true,
                             .content = {},
                             .faults = {},
                             .ready = false,
                             .stopAfter = 1,
                             .wire = {"COM1 S01 19200,e,8,1"},
                             .stored = std::nullopt},
                    StopCase{.name = "ScanBetweenTwoPorts",
                             .button = Control::btnScan,
                             .silentPortsBefore = true,
                             .content = {},
                             .faults = {},
                             .ready = false,
                             .stopAfter = 2,
                             .wire = {"COM1 S01 19200,e,8,1", "COM1 S01 19200,e,8,1"},
                             .stored = std::nullopt},
                    StopCase{.name = "ScanAfterItFoundTheModuleKeepsTheSave",
                             .button = Control::btnScan,
                             .silentPortsBefore = false,
                             .content = {},
                             .faults = {},
                             .ready = false,
                             .stopAfter = 1,
                             .wire = {Frame("S01")},
                             .stored = kModulePort},
                    StopCase{.name = "BaudRateBetweenAttempts",
                             .button = Control::btnBaudRate,
                             .silentPortsBefore = false,
                             .content = {},
                             .faults = test::Unanswered({"E01"}),
                             .ready = true,
                             .stopAfter = 2,
                             .wire = {Frame("S01"), Frame("E015")},
                             .stored = std::nullopt},
                    StopCase{.name = "ClearInTheGapBeforeTheClearCommand",
                             .button = Control::btnClear,
                             .silentPortsBefore = false,
                             .content = {},
                             .faults = {},
                             .ready = true,
                             .stopAfter = 1,
                             .wire = {Frame("S01")},
                             .stored = std::nullopt},
                    // No pause follows the last attempt: the failure it ends in is the stop's.
                    StopCase{.name = "ClearWhenTheStopCameInItsLastAttempt",
                             .button = Control::btnClear,
                             .silentPortsBefore = false,
                             .content = {},
                             .faults = test::Silent(),
                             .ready = true,
                             .stopAfter = 2,
                             .wire = {Frame("S01"), Frame("S01")},
                             .stored = std::nullopt},
                    StopCase{.name = "CardLoopBetweenPolls",
                             .button = Control::btnReadCard,
                             .silentPortsBefore = false,
                             .content = test::ContentWithCard("0A1B2C3D"),
                             .faults = {},
                             .ready = true,
                             .stopAfter = 3,
                             .wire = {Frame("A00F"), Frame("A00F"), Frame("A00F")},
                             .stored = std::nullopt}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The search has no button of its own, so Control::frmModule marks its row and the test calls
// LocateModule directly.
struct OpenStopCase {
  const char* name;
  Control button;  // the click that runs the operation; none: the search for a port's setting
};

void PrintTo(const OpenStopCase& c, std::ostream* os) {
  *os << c.name;
}

class StopWhileOpening : public OperationStopTest,
                         public testing::WithParamInterface<OpenStopCase> {};

// A stop that comes while a port opens (a device server's connect or answers, which the stop
// cuts short) ends the operation as a stop, never as a port without a module.
TEST_P(StopWhileOpening, EndsAsTheStopNotAsAMissingModule) {
  // No port is added to the fake ports in this suite, so opening COM3 fails. The port and the
  // ready flag are set so that the operations which need a scan get as far as opening it.
  program_->ToolSettings.ScanCommNo = kModulePort;
  program_->ModuleReady = true;
  // Turns true as soon as the link holds an open error, so the operation meets the failure and the
  // stop together and has to report the stop.
  const auto stop = [this] { return program_->link().LastOpenError().has_value(); };

  std::optional<OperationResult> result;
  if (GetParam().button == Control::frmModule) {
    OperationRequest common = form_->ModuleRequest();
    common.stopRequested = stop;
    // The reach runs from port 3 to port 3, so the failed open is the only thing the search meets.
    result = LocateModule(*program_, *form_,
                          ScanRequest{.common = common,
                                      .reach = {.remembered = false,
                                                .first = kModulePort,
                                                .last = kModulePort,
                                                .remember = false},
                                      .locked = false});
  } else {
    result = Click(GetParam().button, stop);
  }

  ASSERT_TRUE(result);
  EXPECT_TRUE(result->stopped);
  // Nothing can have been sent, as no port opened; the checks below make sure that the failed open
  // was not announced as an outcome or an error either.
  EXPECT_TRUE(ports_->wire().empty());
  EXPECT_TRUE(view_.lamps.empty());
  EXPECT_TRUE(beeps_->empty());
  EXPECT_TRUE(view_.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Operations, StopWhileOpening,
                         testing::Values(OpenStopCase{"Scan", Control::btnScan},
                                         OpenStopCase{"Locate", Control::frmModule},
                                         OpenStopCase{"BaudRate", Control::btnBaudRate},
                                         OpenStopCase{"Clear", Control::btnClear},
                                         OpenStopCase{"CardLoop", Control::btnReadCard}),
                         [](const testing::TestParamInfo<OpenStopCase>& info) {
                           return std::string(info.param.name);
                         });

// Both clicks use the same form and program, so a stop remembered anywhere in them would end the
// second scan too.
TEST_F(OperationStopTest, TheNextOperationRunsAsEverAndIsNotStopped) {
  ports_->AddModule(kModulePort);
  ASSERT_TRUE(Click(Control::btnScan, [] { return true; })->stopped);

  // This stop is never asked, so the scan runs to its end, makes the module ready and shows the
  // usual message.
  const std::optional<OperationResult> result = Click(Control::btnScan, [] { return false; });

  EXPECT_FALSE(result->stopped);
  EXPECT_TRUE(program_->ModuleReady);
  EXPECT_EQ(view_.Text(InfoPanel::Message), "Get Module Info Ok. (COM : #3)");
}

}  // namespace
}  // namespace korvel
