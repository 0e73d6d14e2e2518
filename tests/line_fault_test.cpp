// Faults on the line while an operation runs, through the real window: the adapter
// pulled out in the middle of a transaction or of the card loop, and a device that
// streams bytes without pause in front of the module.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/support/operation_test_support.h"
#include "tests/support/pty_peer.h"
#include "ui/qt/look.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr std::int32_t kPort = 3;
constexpr char kCard[] = "0A1B2C3D";
// A wait on a dead line may use at most this share of one core: polling, not spinning.
constexpr double kMaxCpuShare = 0.30;

// The process's CPU time against the wall time, from construction on.
class CpuShare {
 public:
  CpuShare() : cpu_(test::ProcessCpuTime()), wall_(SteadyClock::now()) {}
  std::chrono::nanoseconds Wall() const { return SteadyClock::now() - wall_; }
  double Share() const {
    const auto cpu = test::ProcessCpuTime() - cpu_;
    return static_cast<double>(cpu.count()) / static_cast<double>(Wall().count());
  }

 private:
  std::chrono::nanoseconds cpu_;
  SteadyClock::time_point wall_;
};

bool Heard(const sim::ModuleSimulator& module, const std::string& command) {
  const auto commands = test::Commands(module);
  return std::any_of(commands.begin(), commands.end(),
                     [&](const std::string& heard) { return heard.starts_with(command); });
}

struct UnplugCase {
  const char* name;
  BitmapButton* TfrmModule::*button;
  bool afterAScan;          // the module was found by a scan before
  const char* heldCommand;  // left unanswered; the adapter goes while the tool waits for it
  const char* message;      // the failure shown
};

void PrintTo(const UnplugCase& c, std::ostream* os) {
  *os << c.name;
}

class UnplugMidTransaction : public test::ToolOnPorts,
                             public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(UnplugMidTransaction, FailsCalmlyReleasesThePortAndTheNextScanWorks) {
  const UnplugCase& c = GetParam();
  sim::ModuleSimulator* module = nullptr;
  if (c.afterAScan) {
    module = &ReadyModuleOn(kPort);
    module->SetFaults(test::Unanswered({c.heldCommand}));
  } else {
    module = &ModuleOn(kPort, {}, test::Unanswered({c.heldCommand}));
    StoreScan({kPort, 5, "19200,e,8,1"});
  }
  TfrmModule& f = Form();
  test::WindowWatch watch(f);
  std::optional<CpuShare> sinceUnplug;
  watch.onPump = [&] {
    if (!sinceUnplug && Heard(*module, c.heldCommand)) {
      module->Unplug();
      sinceUnplug.emplace();
    }
  };
  Click(f.*c.button);

  ASSERT_TRUE(sinceUnplug) << "the adapter never went";
  EXPECT_GE(sinceUnplug->Wall(), 250ms);  // the dead line was polled to the window's end
  EXPECT_LT(sinceUnplug->Share(), kMaxCpuShare);
  ExpectOutcome(false, c.message);

  // Plugged in again: the number now names a fresh adapter.
  ForgetBeeps();
  ModuleOn(kPort);
  Click(f.btnScan);
  ExpectOutcome(true, "Get Module Info Ok. (COM : #3)");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, UnplugMidTransaction,
    ::testing::Values(UnplugCase{"ScanAtTheRememberedPort", &TfrmModule::btnScan, false, "S01",
                                 "Module Not Find"},
                      UnplugCase{"ScanInformationPhase", &TfrmModule::btnScan, false, "V01",
                                 "Get Module Info Error. (COM : #3)"},
                      UnplugCase{"BaudRatePresenceCheck", &TfrmModule::btnBaudRate, true, "S01",
                                 "Set Module BaudRate Error"},
                      UnplugCase{"ClearCommand", &TfrmModule::btnClear, true, "F06",
                                 "Clear Customer Register Error"}),
    [](const ::testing::TestParamInfo<UnplugCase>& info) { return info.param.name; });

class LineFaults : public test::ToolOnPorts {};

TEST_F(LineFaults, AdapterGoneInTheCardLoopIsPolledCalmlyUntilTheClick) {
  auto& module = ReadyModuleOn(kPort, test::ContentWithCard(kCard));
  TfrmModule& f = Form();
  test::WindowWatch watch(f);
  std::optional<CpuShare> sinceUnplug;
  double share = 0;
  std::size_t turnsAtUnplug = 0;
  std::size_t turnsAtClick = 0;
  watch.onPump = [&] {
    if (!sinceUnplug) {
      if (watch.flashes >= 1 && f.pnMsg->Color() != ToQColor(Colour::Red)) {
        module.Unplug();
        sinceUnplug.emplace();
        turnsAtUnplug = clock().Pauses().size();
      }
    } else if (turnsAtClick == 0 && sinceUnplug->Wall() >= 1500ms) {
      share = sinceUnplug->Share();
      turnsAtClick = clock().Pauses().size();
      QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
    }
  };
  Click(f.btnReadCard);

  ASSERT_TRUE(sinceUnplug) << "no card was shown";
  ASSERT_GT(turnsAtClick, 0u) << "the loop ended by itself";
  // A turn is the 50 ms pause and the 250 ms window: the loop went on, and calmly.
  EXPECT_GE(turnsAtClick - turnsAtUnplug, 3u);
  EXPECT_LT(share, kMaxCpuShare);
  // The loop had started, so its end is a success whatever the line did.
  ExpectOutcome(true, "Read Card Ok");
  EXPECT_FALSE(program().CardReading);
  EXPECT_EQ(test::Shown(f.btnReadCard->text()), "Read Card");
  EXPECT_TRUE(f.btnScan->isEnabled());

  // The adapter comes back under another number: the sweep passes the dead one.
  ForgetBeeps();
  ModuleOn(5);
  Click(f.btnScan);
  ExpectOutcome(true, "Get Module Info Ok. (COM : #5)");
  EXPECT_EQ(StoredSettings(), (test::StoredScan{5, 5, "19200,e,8,1"}));
}

// Ends a simulated stream after a while, so a tool that waits for its end still ends.
class StreamEnd {
 public:
  StreamEnd(sim::ModuleSimulator& module, std::chrono::milliseconds after)
      : thread_([this, &module, after] {
          std::unique_lock lock(mutex_);
          if (!changed_.wait_for(lock, after, [this] { return stop_; }))
            module.SetFaults(test::Silent());
        }) {}
  ~StreamEnd() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::thread thread_;
};

std::chrono::milliseconds Between(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
}

TEST_F(LineFaults, AStreamingDeviceOnCom1HoldsNeitherTheSweepNorTheWindow) {
  constexpr char kFast[] = "115200,n,8,1";
  sim::Faults stream;
  stream.stream = true;
  auto& streaming = ModuleOn(1, test::ContentAt(kFast), stream);
  auto& module = ModuleOn(2, test::ContentAt(kFast));
  StoreScan({0, 10, kFast});  // nothing remembered; the lock box keeps the sweep at 115200
  // Far beyond the limit: a transaction that waited for the stream's end shows.
  StreamEnd end(streaming, 10s);
  TfrmModule& f = Form();
  std::vector<SteadyClock::time_point> ticks;
  QObject::connect(f.tmrBusy, &QTimer::timeout, [&] { ticks.push_back(SteadyClock::now()); });
  const auto clicked = SteadyClock::now();
  Click(f.btnScan);
  const auto done = SteadyClock::now();

  ExpectOutcome(true, "Get Module Info Ok. (COM : #2)");
  const auto streamed = streaming.Frames();
  ASSERT_EQ(test::Commands(streaming), (std::vector<std::string>{"S01", "S01"}));
  EXPECT_EQ(test::ToolSettingsOf(streaming), (std::vector<std::string>{kFast, kFast}));
  const auto answered = module.Frames();
  ASSERT_FALSE(answered.empty());
  // Each transaction on the streaming port: its frame to the next frame sent.
  EXPECT_LT(Between(streamed[0].crTime, streamed[1].crTime), 3500ms);
  EXPECT_LT(Between(streamed[1].crTime, answered.front().crTime), 3500ms);
  // The lamp blinked on all the while: its 200 ms timer was never held up for long.
  ASSERT_FALSE(ticks.empty());
  std::vector<std::chrono::milliseconds> gaps{Between(clicked, ticks.front()),
                                              Between(ticks.back(), done)};
  for (std::size_t i = 1; i < ticks.size(); ++i)
    gaps.push_back(Between(ticks[i - 1], ticks[i]));
  EXPECT_LT(*std::max_element(gaps.begin(), gaps.end()), 1000ms) << ticks.size() << " ticks";
}

}  // namespace
}  // namespace korvel
