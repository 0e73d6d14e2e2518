/*
 * Runs the real window against simulated modules on ptys and records what an operation does to it.
 * ModuleOn starts a module and notes its device path; the first call of program() writes the noted
 * paths and the stored scan to the registry file and builds the Program, and Form() puts the
 * window over it. MapDevice and StoreScan therefore have to come before that first call, as later
 * values do not reach the file. Click presses a button and then checks that the ports were let go,
 * while WindowWatch samples the window from a timer as the operation pumps events.
 */
#include "tests/support/operation_test_support.h"

#include <QEvent>
#include <QTest>
#include <filesystem>
#include <stdexcept>

#include "core/operation_timing.h"
#include "core/settings.h"
#include "ui/qt/application.h"
#include "ui/qt/cursor.h"
#include "ui/qt/look.h"

namespace korvel::test {

void RecordingClock::Sleep(std::uint32_t milliseconds) {
  // Recorded before the failure check, so a pause that raises is still listed.
  sleeps_.push_back(milliseconds);
  if (failOn_ == milliseconds) {
    // Cleared before the throw: the failure happens once, and a later pause of the same length
    // sleeps normally.
    failOn_.reset();
    throw std::runtime_error("the clock stopped");
  }
  real_->Sleep(milliseconds);
}

std::vector<std::uint32_t> RecordingClock::Pauses() const {
  std::vector<std::uint32_t> pauses;
  for (const std::uint32_t sleep : sleeps_) {
    // The cutoff is inclusive: a sleep as long as the attempt pause is kept, a shorter one is left
    // out.
    if (sleep >= timing::kAttemptPause.count())
      pauses.push_back(sleep);
  }
  return pauses;
}

WindowWatch::WindowWatch(TfrmModule& form) : form_(form) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           form.btnScan, form.btnBaudRate, form.btnClear, form.cmbBaudRate, form.btnExit})
    control->installEventFilter(this);
  // The signal comes only when the index really changes, so choosing the current row again adds
  // nothing.
  QObject::connect(form.cmbBaudRate, &QComboBox::currentIndexChanged, this,
                   [this](int index) { listIndexes.push_back(index); });
  // A zero timer runs at every pump.
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
  timer_.start(0);
}

// Compares each text with the last one kept, so looks that see A, A, B, A record A, B, A. A text
// that comes and goes between two looks is not seen.
void WindowWatch::Look() {
  const QString message = form_.pnMsg->text();
  if (messages.empty() || messages.back() != message)
    messages.push_back(message);
  const QString caption = form_.btnReadCard->text();
  if (readCardCaptions.empty() || readCardCaptions.back() != caption)
    readCardCaptions.push_back(caption);
  const bool red = form_.pnMsg->Color() == ToQColor(Colour::Red);
  // Counts the turn to red, not the looks that find it red: red over three looks in a row is one
  // flash.
  if (red && !red_)
    ++flashes;
  red_ = red;
  (form_.form().WindowEnabled() ? sawWindowEnabled : sawWindowDisabled) = true;
  sawBlinking = sawBlinking || form_.tmrBusy->isActive();
  // Runs last, so the hook finds this look's texts and flags already recorded.
  if (onPump)
    onPump();
}

bool WindowWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    const auto* widget = static_cast<QWidget*>(watched);
    enabledChanges.push_back((widget->isEnabled() ? "+" : "-") +
                             widget->objectName().toStdString());
  }
  // The event is passed on, so watching does not change how the controls behave.
  return QObject::eventFilter(watched, event);
}

ToolOnPorts::ToolOnPorts() : beeps_(std::make_shared<std::vector<ToneCall>>()) {
  Application();
}

ToolOnPorts::~ToolOnPorts() = default;

sim::ModuleSimulator& ToolOnPorts::ModuleOn(std::int32_t n, sim::ModuleContent content,
                                            sim::Faults faults) {
  std::string error;
  auto module = sim::ModuleSimulator::Start(std::move(content), std::move(faults), error);
  if (!module)
    throw std::runtime_error("no simulated module: " + error);
  // Noted even when the program already runs; before that, this entry is how the module gets into
  // the registry file.
  devices_[n] = module->DevicePath();
  if (program_)
    MapPort(registryFile(), n, module->DevicePath());  // plugged in while the tool runs
  modules_.push_back(std::move(module));
  // The vector holds pointers, so this reference stays valid when later modules make it grow.
  return *modules_.back();
}

Program& ToolOnPorts::program() {
  if (!program_) {
    WriteRegistryFile(registryFile(), devices_, scan_);
    // Built as the window builds its own: it journals as the face it is.
    ProgramParts parts = WindowParts(TestParts(dir_, beeps_));
    auto clock = std::make_unique<RecordingClock>();
    // Taken before the clock moves into the parts. clock() dereferences this pointer, so it may be
    // called only after program() has run once.
    clock_ = clock.get();
    parts.clock = std::move(clock);
    program_ = std::make_unique<Program>(std::move(parts));
  }
  return *program_;
}

TfrmModule& ToolOnPorts::Form() {
  if (!form_) {
    form_ = std::make_unique<TfrmModule>(program());
    form_->show();
  }
  return *form_;
}

sim::ModuleSimulator& ToolOnPorts::ReadyModuleOn(std::int32_t n, sim::ModuleContent content) {
  sim::ModuleSimulator& module = ModuleOn(n, std::move(content));
  // Looks up the table row that matches the module's own setting. The search ends only on a match,
  // so the setting must be one of the table's.
  std::int32_t index = 0;
  while (LineSettingTable[static_cast<std::size_t>(index)] !=
         sim::LineSettingText(module.Setting()))
    ++index;
  // Must precede the first Form() call, which writes the scan to the file the program starts from.
  StoreScan({n, index, LineSettingTable[static_cast<std::size_t>(index)]});
  Click(Form().btnScan);
  EXPECT_TRUE(program().ModuleReady) << Shown(Form().pnMsg->text());
  module.ClearFrames();
  ForgetBeeps();
  clock().ClearPauses();
  return module;
}

void ToolOnPorts::Click(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton);
  ExpectPortsReleased();
}

void ToolOnPorts::ExpectPortsReleased() {
  EXPECT_FALSE(program().link().IsOpen());
  for (const auto& module : modules_) {
    if (module->Unplugged() && !std::filesystem::exists(module->DevicePath())) {
      // The node went with the adapter; only the simulator's own end may remain.
      EXPECT_EQ(DescriptorsOn(module->DevicePath()), 1) << "still held: " << module->DevicePath();
      continue;
    }
    std::string why;
    EXPECT_TRUE(DeviceFree(module->DevicePath(), why)) << "still held: " << why;
  }
}

// Expects exactly one tone since the beeps were last forgotten, so a test that checks two outcomes
// calls ForgetBeeps between them.
void ToolOnPorts::ExpectOutcome(bool success, const char* message) {
  const ToneCall tone{(success ? timing::kSuccessTone : timing::kFailureTone).hertz,
                      static_cast<std::uint32_t>(timing::kOutcomeTone.count())};
  EXPECT_EQ(beeps(), std::vector<ToneCall>{tone});
  EXPECT_EQ(Form().shComm->BrushColor(),
            success ? ToQColor(Colour::Yellow) : ToQColor(Colour::Red));
  EXPECT_EQ(Shown(Form().pnMsg->text()), message);
  EXPECT_TRUE(Form().form().WindowEnabled());
  EXPECT_FALSE(Form().tmrBusy->isActive());
  EXPECT_EQ(CurrentScreenCursor(), ScreenCursor::Default);
}

StoredScan ToolOnPorts::StoredSettings() const {
  // Read from the file afresh, so the result is what was saved, not what the running program holds
  // in memory.
  ToolSettings settings;
  std::int32_t languageIndex = 0;
  LoadSettings(registryFile(), settings, languageIndex);
  return {settings.ScanCommNo, settings.ScanBaudRateNo, settings.ScanBaudRate};
}

std::string Shown(const QString& text) {
  return text.toStdString();
}

std::vector<std::string> Shown(const std::vector<QString>& texts) {
  std::vector<std::string> shown;
  for (const QString& text : texts)
    shown.push_back(Shown(text));
  return shown;
}

}  // namespace korvel::test
