// The rack window's Find all, offscreen, against 16 simulated modules on 16 ptys that each
// answer only at the last line setting: every port sweeps all twelve settings at once, so the
// whole run, from the click to the last row drawn with its module, should cost one port's
// sweep, as korvel-cli scan --all does. Lines starting "GOAL" go to run_all.sh's table.
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/goal_line.h"
#include "bench/sweep_bench.h"
#include "core/start_up.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"
#include "ui/qt/application.h"
#include "ui/qt/rack_window.h"

namespace {

constexpr int kPorts = 16;
constexpr int kRuns = 5;
// The whole run against one port's sweep: the ports must overlap almost entirely.
constexpr double kGoalRatio = 1.05;
// A run that takes this long has failed.
constexpr qint64 kGiveUpMs = 60000;
// Input is handled within this while every port sweeps.
constexpr double kInputGoalMs = 50;

// Every row found with its module and no port at work, as the window drew it.
bool AllFound(const korvel::RackModel& model) {
  return std::all_of(model.rows().begin(), model.rows().end(),
                     [](const korvel::RackRow& row) { return row.Found() && !row.working; });
}

// How late the window's loop takes an event while the ports sweep: a timer every few
// milliseconds, its longest gap beyond its interval, as late as input would be handled.
class Lateness {
 public:
  Lateness() {
    timer_.setInterval(kTick);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      worst_ = std::max(worst_, static_cast<double>(now - last_) / 1e6 - kTick);
      last_ = now;
    });
    clock_.start();
    last_ = clock_.nsecsElapsed();
    timer_.start();
  }
  double worstMs() const { return worst_; }

 private:
  static constexpr int kTick = 5;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  double worst_ = 0;
};

// From the Find all to the last module drawn, handling the window's events as they come.
bool TimeOneRun(korvel::RackWindow& window, double& ms, double& lateMs) {
  while (window.session().Busy())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  const Lateness lateness;
  window.FindAll();
  // Every port's worker done, and what it told drawn.
  while (window.session().Busy() && timer.elapsed() < kGiveUpMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QCoreApplication::processEvents();
  ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  lateMs = std::max(lateMs, lateness.worstMs());
  return AllFound(window.session().model());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string last = korvel::LineSettingTable.back();
  korvel::bench::SweepBench bench;
  if (!bench.Start(kPorts))
    return 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const korvel::ProgramStart start = korvel::StartProgram({}, korvel::kRackFaceName);
  if (!start.program) {
    std::printf("no program: %s\n", start.error.c_str());
    return 1;
  }
  korvel::KorvelApplication app(argc, argv);
  korvel::RackWindow window(*start.program);
  window.show();

  std::printf(
      "The rack window's Find all (Try every line setting checked), offscreen, %d simulated\n"
      "modules on %d ptys, each answering only at %s; %d runs, timed from the click to\n"
      "the last row drawn with its module.\n"
      "floor = one port's sweep to the last setting (as scan_all_bench).\n\n",
      kPorts, kPorts, last.c_str(), kRuns);
  double lateMs = 0;
  if (!korvel::bench::TimeSweeps(
          "rack window Find all, 16 ports, run / one port's sweep", kPorts, kRuns, kGoalRatio,
          [&window, &lateMs](double& ms) { return TimeOneRun(window, ms, lateMs); }))
    return 1;
  std::printf("the window's loop at most %.1f ms late while the ports swept\n", lateMs);
  korvel::bench::Goal("rack window, events' worst lateness during Find all (ms)", lateMs,
                      "<=", kInputGoalMs);
  window.close();
  return 0;
}
