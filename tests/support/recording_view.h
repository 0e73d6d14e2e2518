// The window as the operations see it, played by a recorder: every text shown, the
// list, the lock box, busy and enabled states, the lamp, the flash and the loop's
// controls, with a hook at each pump where a test can click as a user would.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/module_view.h"

namespace korvel::test {

class RecordingView final : public ModuleView {
 public:
  void ShowText(InfoPanel panel, const std::string& bytes) override;
  std::int32_t ListIndex() const override { return listIndex; }
  void SetListIndex(std::int32_t index) override;
  bool LockChecked() const override { return lockChecked; }
  void SetBusy(std::uint8_t on) override;
  void SetWindowEnabled(bool enabled) override;
  void SetCursor(ScreenCursor value) override { cursor = value; }
  void ShowLamp(Outcome outcome) override { lamps.push_back(outcome); }
  void SetCardFlash(bool on) override;
  void SetReadCardCaption(const std::string& bytes) override { readCardCaptions.push_back(bytes); }
  void SetOtherControlsEnabled(bool enabled) override;
  bool OtherControlsEnabled() const override { return otherControlsEnabled; }
  void ProcessMessages() override;
  void ShowError(const std::string& message) override { errors.push_back(message); }

  // What a panel shows now, "" before anything was shown there.
  std::string Text(InfoPanel panel) const;
  // The message panel's texts, each change once.
  std::vector<std::string> messages;

  std::map<InfoPanel, std::string> texts;
  std::int32_t listIndex = 5;
  std::vector<std::int32_t> listIndexes;  // every selection made
  bool lockChecked = true;
  bool busy = false;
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
};

}  // namespace korvel::test
