// What the operations need of the main window, whatever toolkit draws it. The Qt
// window implements it; tests implement it with a recording fake.
#pragma once

#include <cstdint>
#include <string>

namespace korvel {

enum class Outcome { Success, Failure };
enum class ScreenCursor { Default, Hourglass };
// The four panels that show messages and what was read from the module.
enum class InfoPanel { Message, Serial, Version, Customer };

class ModuleView {
 public:
  virtual ~ModuleView() = default;

  // Catalogue bytes in the current language on one of the panels.
  virtual void ShowText(InfoPanel panel, const std::string& bytes) = 0;
  // The line-setting list: the selected index, -1 when none is.
  virtual std::int32_t ListIndex() const = 0;
  virtual void SetListIndex(std::int32_t index) = 0;
  // The lock box: checked keeps a sweep at the remembered line setting.
  virtual bool LockChecked() const = 0;
  // Busy state: only 1 means on (lamp blinking, window disabled).
  virtual void SetBusy(std::uint8_t on) = 0;
  // The window's Enabled: while false no control takes input, yet none looks different.
  virtual void SetWindowEnabled(bool enabled) = 0;
  virtual void SetCursor(ScreenCursor cursor) = 0;
  // The lamp yellow for success, red for failure, painted before this returns.
  virtual void ShowLamp(Outcome outcome) = 0;
  // The message panel turns red while a card shows, then back.
  virtual void SetCardFlash(bool on) = 0;
  // The card loop's controls: Read Card's caption and the controls that would start
  // something else or close the window.
  virtual void SetReadCardCaption(const std::string& bytes) = 0;
  virtual void SetOtherControlsEnabled(bool enabled) = 0;
  virtual bool OtherControlsEnabled() const = 0;
  // Handles all pending window messages once.
  virtual void ProcessMessages() = 0;
  // The error display for what escaped an operation; returns once it is closed.
  virtual void ShowError(const std::string& message) = 0;
};

}  // namespace korvel
