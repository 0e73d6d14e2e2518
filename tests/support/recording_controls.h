// The window's controls as the main form drives them, played by a recorder: every text
// shown, the list, the lock box, busy and enabled states, the lamp, the flash and the loop's
// controls, with a hook at each pump where a test can click as a user would. With a MainForm
// over it, the operations run on the core alone as the window runs them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/main_form.h"
#include "core/operations.h"

namespace korvel::test {

class RecordingControls final : public NativeControls {
 public:
  void SetCaption(Control control, const std::string& bytes) override;
  void SetEnabled(Control control, bool enabled) override;
  bool IsEnabled(Control control) const override { return !disabled_.contains(control); }
  void SetColour(Control control, Colour colour) override;
  std::int32_t ListIndex() const override { return listIndex; }
  void SetListIndex(std::int32_t index) override;
  bool LockChecked() const override { return lockChecked; }
  void AddListEntry(const std::string& text) override { listEntries.push_back(text); }
  void SetLockChecked(bool checked) override { lockChecked = checked; }
  void StartBusyTimer() override { busy = true; }
  void StopBusyTimer() override { busy = false; }
  bool BusyTimerRunning() const override { return busy; }
  void SetWindowEnabled(bool enabled) override;
  void SetCursor(ScreenCursor value) override { cursor = value; }
  void PaintNow() override {}
  void ProcessMessages() override;
  void ShowError(const std::string& message) override { errors.push_back(message); }
  void RemoveCloseEntry() override {}
  void Close() override {}
  void UseLanguage(std::int32_t) override {}
  void SetNote(Control control, const std::string& bytes) override { notes[control] = bytes; }

  // What a panel shows now, "" before anything was shown there.
  std::string Text(InfoPanel panel) const;
  // The message panel's texts, each change once.
  std::vector<std::string> messages;

  std::map<InfoPanel, std::string> texts;
  // Each control's tooltip and accessible description now.
  std::map<Control, std::string> notes;
  std::int32_t listIndex = 5;
  std::vector<std::int32_t> listIndexes;  // every selection made
  std::vector<std::string> listEntries;
  bool lockChecked = true;
  bool busy = false;  // the lamp's blink timer runs
  bool windowEnabled = true;
  bool sawWindowDisabled = false;
  ScreenCursor cursor = ScreenCursor::Default;
  std::vector<Outcome> lamps;
  bool flashing = false;
  int flashes = 0;
  std::vector<std::string> readCardCaptions;
  bool otherControlsEnabled = true;
  std::vector<bool> otherControlsChanges;
  std::vector<std::string> errors;
  int pumps = 0;
  // Runs at each pump, e.g. to click the way a user would at that moment.
  std::function<void()> onPump;

 private:
  std::set<Control> disabled_;
};

// What a click on `button` runs (Scan Module, Set Module Baud Rate, Clear Customer Register
// or Read Card) on the form's program, its request made as the form makes it from `controls`,
// with `stop` asked at each safe point as a face outside the window would ask it; gives what
// the operation did.
std::optional<OperationResult> RunClick(MainForm& form, const RecordingControls& controls,
                                        Control button, std::function<bool()> stop = {});

}  // namespace korvel::test
