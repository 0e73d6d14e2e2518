// The real window (offscreen) on simulated modules behind real ptys, mapped in a
// temp registry file: clicks as a user gives them, and what the window showed while
// an operation ran.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/module_contents.h"
#include "tests/support/module_ports.h"
#include "tests/support/ui_test_support.h"
#include "ui/qt/main_window.h"

namespace korvel::test {

inline void PrintTo(const ToneCall& tone, std::ostream* os) {
  *os << tone.frequency << " Hz " << tone.duration << " ms";
}

// The machine's clock, with every pause recorded; it can be told to fail one pause.
class RecordingClock final : public Clock {
 public:
  RecordingClock() : real_(MakeSystemClock()) {}
  void Sleep(std::uint32_t milliseconds) override;
  std::uint32_t timeGetTime() override { return real_->timeGetTime(); }

  // The operations' own pauses (attempt, clear gap, card flash), not the link's send pauses.
  std::vector<std::uint32_t> Pauses() const;
  void ClearPauses() { sleeps_.clear(); }
  // The next pause of this length raises instead of pausing.
  void FailNextPauseOf(std::uint32_t milliseconds) { failOn_ = milliseconds; }

 private:
  std::unique_ptr<Clock> real_;
  std::vector<std::uint32_t> sleeps_;
  std::optional<std::uint32_t> failOn_;
};

// Looks at the window at every pump while an operation runs.
class WindowWatch : public QObject {
 public:
  explicit WindowWatch(TfrmModule& form);

  // Runs after each look, e.g. to click the way a user would at that moment.
  std::function<void()> onPump;

  std::vector<QString> messages;            // the texts pnMsg showed, each change once
  std::vector<QString> readCardCaptions;    // the same for btnReadCard
  std::vector<std::string> enabledChanges;  // "-btnScan", "+btnScan", ... in order
  std::vector<int> listIndexes;             // every change of cmbBaudRate's selection
  int flashes = 0;                          // times pnMsg turned red
  bool sawWindowDisabled = false;
  bool sawWindowEnabled = false;
  bool sawBlinking = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Look();

  TfrmModule& form_;
  QTimer timer_;
  bool red_ = false;
};

class ToolOnPorts : public testing::Test {
 protected:
  ToolOnPorts();
  ~ToolOnPorts() override;

  // A simulated module behind COMn; once the tool runs, mapped in its file at once.
  sim::ModuleSimulator& ModuleOn(std::int32_t n, sim::ModuleContent content = {},
                                 sim::Faults faults = {});
  // A module that hears every frame and answers none.
  sim::ModuleSimulator& SilentOn(std::int32_t n) { return ModuleOn(n, {}, Silent()); }
  // COMn names `path`, which need not be a device that opens.
  void MapDevice(std::int32_t n, std::string path) { devices_[n] = std::move(path); }
  void StoreScan(StoredScan scan) { scan_ = std::move(scan); }

  // Built on first use, once the ports and settings are in the registry file; shown.
  Program& program();
  TfrmModule& Form();
  // A module on COMn found by a scan at its remembered port; frames, tones and pauses
  // of that scan are forgotten.
  sim::ModuleSimulator& ReadyModuleOn(std::int32_t n, sim::ModuleContent content = {});

  // Clicks with the mouse, as a user does, then checks that no port stays held.
  void Click(QAbstractButton* button);
  void ExpectPortsReleased();
  // The tone, lamp and pnMsg of an outcome.
  void ExpectOutcome(bool success, const char* message);

  std::filesystem::path registryFile() const { return dir_.path() / "KORVEL_Tools.reg"; }
  // The journal the window's operations write.
  std::filesystem::path journalFile() const {
    return StateFolder(dir_) / "korvel-tools" / "journal.jsonl";
  }
  StoredScan StoredSettings() const;
  const std::vector<ToneCall>& beeps() const { return *beeps_; }
  void ForgetBeeps() { beeps_->clear(); }
  RecordingClock& clock() { return *clock_; }

 private:
  TempDir dir_;
  std::shared_ptr<std::vector<ToneCall>> beeps_;
  std::map<std::int32_t, std::string> devices_;
  std::optional<StoredScan> scan_;
  std::vector<std::unique_ptr<sim::ModuleSimulator>> modules_;
  RecordingClock* clock_ = nullptr;  // owned by the program
  std::unique_ptr<Program> program_;
  std::unique_ptr<TfrmModule> form_;  // goes before the program it uses
};

// The panel's text as UTF-8, for readable failures.
std::string Shown(const QString& text);
std::vector<std::string> Shown(const std::vector<QString>& texts);

}  // namespace korvel::test
