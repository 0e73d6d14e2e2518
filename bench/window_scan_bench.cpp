// Scan Module as a user sees it: the Qt window (offscreen) against simulated modules on ptys,
// a click on Scan Module sent in-process, timed from the button going down to the success
// text painted in the message panel, against the same protocol floor as scan_bench. Then the
// processor time the window takes while it waits on a silent port. Lines starting "GOAL" go
// to run_all.sh's table.
#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/goal_line.h"
#include "bench/scan_parts.h"
#include "core/messages.h"
#include "core/program.h"
#include "tests/support/module_ports.h"
#include "ui/qt/application.h"
#include "ui/qt/main_window.h"

namespace korvel::bench {
namespace {

using Modules = std::vector<std::unique_ptr<sim::ModuleSimulator>>;

// The times a panel's texts were painted, as a screen shows them.
class PaintedTexts : public QObject {
 public:
  explicit PaintedTexts(Panel& panel) : panel_(panel) { panel.installEventFilter(this); }

  // When `text` was first painted; nothing if it never was.
  std::optional<Steady::time_point> FirstPainted(const QString& text) const {
    for (const auto& [when, painted] : paints_) {
      if (painted == text)
        return when;
    }
    return std::nullopt;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &panel_ && event->type() == QEvent::Paint)
      paints_.emplace_back(Steady::now(), panel_.text());
    return QObject::eventFilter(watched, event);
  }

 private:
  Panel& panel_;
  std::vector<std::pair<Steady::time_point, QString>> paints_;
};

// The window on a program of its own, from a settings file that remembers no port.
class ShownWindow {
 public:
  ShownWindow(const std::filesystem::path& file, const std::map<std::int32_t, std::string>& devices,
              double& latePausesMs) {
    test::WriteRegistryFile(file, devices, std::nullopt);
    ProgramParts parts;
    parts.registryFile = file;
    parts.tone = std::make_unique<InstantTone>();
    parts.trace = Trace(false);
    parts.clock = std::make_unique<LatePauseClock>(latePausesMs);
    parts.journalFolder = file.parent_path() / "korvel-tools";
    program_ = std::make_unique<Program>(WindowParts(std::move(parts)));
    window_ = std::make_unique<TfrmModule>(*program_);
    window_->show();
    // Shown and painted before the click, as a user sees it.
    for (int i = 0; i < 5; ++i)
      QApplication::processEvents();
  }
  ~ShownWindow() {
    window_.reset();  // goes before the program it uses
    QApplication::processEvents();
  }
  Program& program() { return *program_; }
  TfrmModule& window() { return *window_; }

  // The press of the button with the mouse, and the release that clicks it: when it went down.
  Steady::time_point Click(QAbstractButton* button) {
    Steady::time_point pressed{};
    const auto connection = QObject::connect(button, &QAbstractButton::pressed,
                                             [&pressed] { pressed = Steady::now(); });
    QTest::mouseClick(button, Qt::LeftButton);
    QObject::disconnect(connection);
    return pressed;
  }

 private:
  std::unique_ptr<Program> program_;
  std::unique_ptr<TfrmModule> window_;
};

struct WindowRun {
  bool found = false;
  double ms = 0;            // the button down to the success text painted
  double firstFrameMs = 0;  // the button down to the first frame's CR at the module
  double tailMs = 0;        // the last frame's CR to the success text painted
  double latePausesMs = 0;
};

WindowRun TimeOneClick(const std::filesystem::path& file,
                       const std::map<std::int32_t, std::string>& devices, const Modules& modules) {
  WindowRun run;
  for (const auto& module : modules)
    module->ClearFrames();
  ShownWindow shown(file, devices, run.latePausesMs);
  TfrmModule& window = shown.window();
  PaintedTexts painted(*window.pnMsg);
  run.latePausesMs = 0;
  const Steady::time_point pressed = shown.Click(window.btnScan);
  const QString success = window.Display(shown.program().Message(msg::kModuleInfoOk));
  const QString shownText = window.pnMsg->text();
  const std::optional<Steady::time_point> seen = painted.FirstPainted(shownText);
  const auto frames = modules.back()->Frames();
  run.found = shown.program().ModuleReady && shownText.startsWith(success) && seen &&
              !frames.empty() && !modules.front()->Frames().empty();
  if (!run.found) {
    std::fprintf(stderr, "the window showed: %s\n", shownText.toStdString().c_str());
    return run;
  }
  run.ms = Ms(*seen - pressed).count();
  run.firstFrameMs = Ms(modules.front()->Frames().front().crTime - pressed).count();
  run.tailMs = Ms(*seen - frames.back().crTime).count();
  return run;
}

// The lock box checked, as a new window has it: one module behind `silentPorts` silent ports.
// Gives the median ratio to the floor, or nothing when the module was not found.
std::optional<double> RunCase(const std::filesystem::path& folder, int silentPorts, int runs) {
  Modules modules;
  std::map<std::int32_t, std::string> devices;
  sim::Faults silent;
  silent.silent = true;
  for (int n = 1; n <= silentPorts + 1; ++n) {
    modules.push_back(sim::ModuleSimulator::Start({}, n <= silentPorts ? silent : sim::Faults{}));
    if (!modules.back())
      return std::nullopt;
    devices[n] = modules.back()->DevicePath();
  }
  std::vector<double> times, firsts, tails, late, own;
  for (int run = 0; run < runs; ++run) {
    const WindowRun r = TimeOneClick(folder / "KORVEL_Tools.reg", devices, modules);
    if (!r.found)
      return std::nullopt;
    times.push_back(r.ms);
    firsts.push_back(r.firstFrameMs);
    tails.push_back(r.tailMs);
    late.push_back(r.latePausesMs);
    own.push_back(r.ms - r.latePausesMs);
  }
  const double floor = ScanFloorMs(silentPorts);
  const double median = Median(times);
  const double best = *std::min_element(times.begin(), times.end());
  // What the middle took over its floor: the median's excess less the first frame's and the
  // tail's (their floors: the attempt pause and send pauses up to the CR; CR's own pause).
  const double middle = median - floor - (Median(firsts) - (kAttemptMs - 1)) - (Median(tails) - 1);
  std::printf(
      "%3d | %8.1f | %9.1f | %8.1f | %6.4f | %6.4f | %8.1f | %9.2f | %7.1f | %7.2f | %6.4f\n",
      silentPorts, floor, median, best, median / floor, best / floor, Median(firsts), middle,
      Median(tails), Median(late), Median(own) / floor);
  return median / floor;
}

// Processor time over wall time, in per cent of one core.
struct CpuShare {
  double process = 0;
  double thread = 0;
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double CpuSeconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The lock box cleared: every line setting tried twice on one silent port, the rest of the
// ports unmapped. Most of the run the window waits out reply windows, its lamp blinking.
// The process's time leaves out the simulated module's thread, which is no part of the tool.
std::optional<CpuShare> TimeOneWait(const std::filesystem::path& file,
                                    const sim::ModuleSimulator& module) {
  double late = 0;
  ShownWindow shown(file, {{1, module.DevicePath()}}, late);
  TfrmModule& window = shown.window();
  QTest::mouseClick(window.chkLock, Qt::LeftButton);
  if (window.chkLock->isChecked())
    return std::nullopt;
  const auto moduleTime = [&module] {
    return std::chrono::duration<double>(module.ProcessorTime()).count();
  };
  const double process = CpuSeconds(RUSAGE_SELF) - moduleTime();
  const double thread = CpuSeconds(RUSAGE_THREAD);
  const auto start = Steady::now();
  shown.Click(window.btnScan);
  const double wall = std::chrono::duration<double>(Steady::now() - start).count();
  if (shown.program().ModuleReady)
    return std::nullopt;
  return CpuShare{100 * (CpuSeconds(RUSAGE_SELF) - moduleTime() - process) / wall,
                  100 * (CpuSeconds(RUSAGE_THREAD) - thread) / wall};
}

std::optional<double> RunWait(const std::filesystem::path& folder, int runs) {
  sim::Faults silent;
  silent.silent = true;
  const auto module = sim::ModuleSimulator::Start({}, silent);
  if (!module)
    return std::nullopt;
  std::vector<double> process, thread;
  for (int run = 0; run < runs; ++run) {
    const auto share = TimeOneWait(folder / "KORVEL_Tools.reg", *module);
    if (!share)
      return std::nullopt;
    process.push_back(share->process);
    thread.push_back(share->thread);
    std::printf("run %d | %6.3f %% | %6.3f %%\n", run + 1, share->process, share->thread);
  }
  std::printf("median| %6.3f %% | %6.3f %%\n", Median(process), Median(thread));
  return Median(process);
}

// Goals: the scan within 1 % of its floor once silent ports are swept (2 % with none, as for
// the core alone: there the fixed work before the first byte weighs most), and the window
// waiting on a silent port at most half a per cent of one core.
constexpr double kGoalSilentRatio = 1.010;
constexpr double kGoalNoSilentRatio = 1.020;
constexpr double kGoalWaitPercent = 0.5;

void PrintHeader(const std::filesystem::path& folder, int runs) {
  std::printf(
      "Scan Module in the Qt window (offscreen), lock box checked, one simulated module behind N\n"
      "silent ports on ptys; a click sent in-process, timed from the button going down to the\n"
      "success text painted in the message panel; %d runs each. Settings file in %s.\n\n"
      "floor = as scan_bench's: N x 2 silent attempts x (50 + 9 + 250 ms) + \"S01\" and \"V01\"\n"
      "answered (50 + 9 ms each) + \"G06\" (9 ms).\n"
      "first = the button down to the first frame's CR at the module (its floor: 50 + 8 ms);\n"
      "middle = the median's excess over the floor less the first frame's and the tail's: the\n"
      "attempts after the first (2N of them silent); tail = the last frame's CR to the text\n"
      "painted (its floor: CR's own 1 ms pause);\n"
      "late = pauses that woke later than asked (the system's timer); own = the median of each\n"
      "run less its late pauses, over the floor: the figure a loaded machine disturbs least.\n\n",
      runs, folder.c_str());
  std::printf(
      "  N | floor ms | median ms |  best ms | median | best   | first ms | middle ms | tail ms "
      "| late ms | own\n");
}

}  // namespace
}  // namespace korvel::bench

int main(int argc, char** argv) {
  using namespace korvel::bench;
  // A folder on a disk, as a user's settings are: the save of the port found pays its fsync.
  TempFolder folder(KORVEL_BENCH_DISK_DIR);
  if (folder.path().empty()) {
    std::printf("cannot make a folder in %s\n", KORVEL_BENCH_DISK_DIR);
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  setenv("XDG_STATE_HOME", (folder.path() / "state").c_str(), 1);
  korvel::KorvelApplication app(argc, argv);
  app.Title = korvel::kApplicationTitle;

  constexpr int kRuns = 7;
  PrintHeader(folder.path(), kRuns);
  std::vector<std::pair<int, double>> ratios;
  bool ok = true;
  for (const int silentPorts : {0, 1, 2, 4}) {
    const std::optional<double> ratio = RunCase(folder.path(), silentPorts, kRuns);
    if (!ratio) {
      std::printf("%3d | the module was not found\n", silentPorts);
      ok = false;
      break;
    }
    ratios.emplace_back(silentPorts, *ratio);
  }

  constexpr int kWaitRuns = 3;
  std::printf(
      "\nThe window waiting on one silent port: lock box cleared, the twelve line settings tried\n"
      "twice each (24 x 309 ms); processor time over wall time from the click to the failure,\n"
      "of the process (less the simulated module's thread) and of the window's thread, in per\n"
      "cent of one core.\n\n"
      "      | process  | window thread\n");
  const std::optional<double> wait = RunWait(folder.path(), kWaitRuns);
  ok = ok && wait.has_value();
  std::printf("\n");
  for (const auto& [silentPorts, ratio] : ratios)
    Goal("window scan / floor (click to success text, " + std::to_string(silentPorts) + " silent)",
         ratio, "<=", silentPorts > 0 ? kGoalSilentRatio : kGoalNoSilentRatio, 3);
  Goal("window waiting on a silent port, % of a core", wait.value_or(NAN), "<=", kGoalWaitPercent);
  return ok ? 0 : 1;
}
