// The main window whatever toolkit draws it: its handlers, the busy state with the
// blinking lamp, the enabled rules, the outcome signal and the language switch. Each
// window gives it its own controls through NativeControls and forwards its events; the
// operations its handlers run tell it what happens, and it turns that into control changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/form_controls.h"
#include "core/languages.h"
#include "core/operation_events.h"
#include "core/operation_request.h"
#include "core/operation_texts.h"
#include "core/program.h"

namespace korvel {

enum class Outcome { Success, Failure };

// What the form needs of a window's own controls.
class NativeControls {
 public:
  virtual ~NativeControls() = default;

  // Catalogue bytes in the current language as the control's caption; frmModule's
  // is the title bar's.
  virtual void SetCaption(Control control, const std::string& bytes) = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual bool IsEnabled(Control control) const = 0;
  // The lamp's brush, or a panel's background.
  virtual void SetColour(Control control, Colour colour) = 0;
  virtual std::int32_t ListIndex() const = 0;
  virtual void SetListIndex(std::int32_t index) = 0;
  virtual bool LockChecked() const = 0;
  // The list's entries and the lock box's check as a new window shows them
  // (SetDesignStates, core/window_behaviour.h).
  virtual void AddListEntry(const std::string& text) = 0;
  virtual void SetLockChecked(bool checked) = 0;
  // tmrBusy: ticks tmrBusyTimer every kBusyBlink while running.
  virtual void StartBusyTimer() = 0;
  virtual void StopBusyTimer() = 0;
  virtual bool BusyTimerRunning() const = 0;
  // The window's Enabled, changed: no control takes input while false, none looks different.
  virtual void SetWindowEnabled(bool enabled) = 0;
  virtual void SetCursor(ScreenCursor cursor) = 0;
  // Paints what changed before returning: a tone is about to block the loop.
  virtual void PaintNow() = 0;
  // Handles all pending window messages once.
  virtual void ProcessMessages() = 0;
  virtual void ShowError(const std::string& message) = 0;
  // Takes the window's own close away (close box, window menu's Close): Exit is the way out.
  virtual void RemoveCloseEntry() = 0;
  virtual void Close() = 0;
  // The language's texts are about to be written: the fonts that show them.
  virtual void UseLanguage(std::int32_t languageIndex) = 0;
  // The control's tooltip and its accessible description, both: catalogue bytes in the
  // current language, lines apart by '\n'; empty: none.
  virtual void SetNote(Control control, const std::string& bytes) = 0;
};

// tmrBusy's own part: the blink phase its handler keeps.
struct BusyTimer {
  int Tag = 0;
};

class MainForm final : public OperationObserver {
 public:
  // Takes the window's controls; FormCreate runs when the window has built them.
  MainForm(Program& program, NativeControls& controls);
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  BusyTimer tmrBusy;

  // Handlers, in declaration order.
  void btnScanClick();
  void btnBaudRateClick();
  void FormCreate();
  void tmrBusyTimer();
  void btnClearClick();
  void btnExitClick();
  void btnEngClick();
  void btnGBClick();
  void btnBIG5Click();
  void FormShow();
  void btnReadCardClick();

  // The request for the program's module as this window knows it: where the last scan found
  // it, whether it is ready, and the serial number its last presence check read.
  OperationRequest ModuleRequest() const;

  // A press of a button however it came (mouse, key, accessibility): nothing while the
  // window or the button is disabled, else the button's handler.
  void Click(Control control);

  // What the operations the handlers run tell: each event as its control changes, in the
  // order the window has always made them.
  void OnEvent(const OperationEvent& event) override;

  // Busy state: only 1 means on (lamp blinking, window disabled).
  void SetBusy(std::uint8_t on);
  void SetWindowEnabled(bool enabled);
  bool WindowEnabled() const { return windowEnabled_; }
  // btnScan, btnBaudRate, btnClear, cmbBaudRate and btnExit, in this order.
  void SetOtherControlsEnabled(bool enabled);
  bool OtherControlsEnabled() const;
  // Lamp yellow and the high tone, or lamp red and the low tone; returns once the
  // tone has sounded.
  void SignalOutcome(Outcome outcome);
  void SaveLanguageFlag();
  // The window is leaving (Exit, log-off, the desktop's quit): a card loop still
  // running ends at its next test.
  void Closing();

  Program& program() { return program_; }
  const std::string& Message(int row) const { return program_.Message(row); }
  // The serial number of the module found last.
  const std::string& moduleSerial() const { return program_.ModuleSerial; }

 private:
  // The control changes of each event, those before its panel texts and those after.
  struct Reactions;

  void SelectLanguage(const Language& language);
  void ShowText(InfoPanel panel, const std::string& bytes);
  // The lamp of the outcome, painted before this returns.
  void ShowLamp(Outcome outcome);
  // The message panel red while a card shows, then back.
  void SetCardFlash(bool on);
  // The message panel's note: the findings of the last failed scan, in the current language.
  void ShowFindings();

  Program& program_;
  NativeControls& controls_;
  bool windowEnabled_ = true;
  // The serial number of the last "S01" reply an operation of this window read.
  std::string answeredSerial_;
  // What each port showed in the last scan that found no module; cleared by the next
  // operation.
  std::vector<PortFinding> findings_;
};

}  // namespace korvel
