// The main window at work: creation, busy state, lamp, outcome signal, languages,
// input while disabled, and the window's messages.
#include "ui/win32/Module.h"

#include <exception>

#include "core/commands.h"
#include "core/error_display.h"
#include "core/messages.h"
#include "core/operation_steps.h"
#include "core/operations.h"
#include "core/settings.h"
#include "ui/win32/application.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/text.h"
#include "ui/win32/window_owner.h"
#include "ui/win32/window_timing.h"

namespace korvel::win32 {

void TfrmModule::btnScanClick() {
  ScanModule(program_, *this);
}

void TfrmModule::btnBaudRateClick() {
  SetModuleBaudRate(program_, *this);
}

void TfrmModule::FormCreate() {
  program_.LoadSettings();
  RemoveCloseEntry();
  program_.CardReading = false;
  program_.ModuleReady = false;
  SetListIndex(LineSettingIndex(program_.ToolSettings.ScanBaudRateNo));
}

// Flips the blink phase at each tick: Tag 0 becomes 1 with a red lamp, Tag 1 becomes 0 with a
// yellow one. The repaint asks for no erase because the lamp's own procedure fills its whole area.
void TfrmModule::tmrBusyTimer() {
  if (tmrBusy.Tag == 1) {
    tmrBusy.Tag = 0;
    lampColor_ = clYellow;
  } else {
    tmrBusy.Tag = 1;
    lampColor_ = clRed;
  }
  InvalidateRect(shComm, nullptr, FALSE);
}

void TfrmModule::btnClearClick() {
  ClearCustomerRegister(program_, *this);
}

void TfrmModule::btnExitClick() {
  // ProcessMessages can deliver this click in the middle of an operation that was handed this
  // window, so nothing is destroyed here while OperationRunning is set.
  if (program_.OperationRunning)
    return;
  DestroyWindow(hwnd_);
}

void TfrmModule::btnEngClick() {
  SelectLanguage(kLanguages[0]);
}

void TfrmModule::btnGBClick() {
  SelectLanguage(kLanguages[1]);
}

void TfrmModule::btnBIG5Click() {
  SelectLanguage(kLanguages[2]);
}

void TfrmModule::FormShow() {
  // Fonts are renewed only when the language differs from the one noted for them; the captions
  // below are set at every call, which is how SelectLanguage relabels the open window.
  if (fontLanguage_ != program_.LanguageIndex)
    ApplyFonts();
  const auto message = [this](int row) -> const std::string& { return program_.Message(row); };
  const std::pair<HWND, std::string> steps[] = {
      {hwnd_, message(msg::kTitle)},
      {pnMsg, message(msg::kStartScanModule)},
      {pnSerial, BlankSerialText(message(msg::kSerialLabel))},
      {pnVersion, BlankVersionText(message(msg::kVersionLabel))},
      {pnCustomer, BlankCustomerText(message(msg::kCustomerLabel))},
      {lblBaudRate, message(msg::kBaudRateLabel) + ":"},
      {btnScan, message(msg::kScanModule)},
      {btnBaudRate, message(msg::kSetBaudRateButton)},
      {btnExit, message(msg::kExit)},
      {btnClear, message(msg::kClearButton)},
      {btnReadCard, message(msg::kReadCard)},
  };
  for (const auto& [control, text] : steps)
    SetCaption(control, text);
}

void TfrmModule::btnReadCardClick() {
  ReadCard(program_, *this);
}

void TfrmModule::SelectLanguage(const Language& language) {
  // The index has to change before FormShow, which picks fonts and messages by it; SetCaption
  // converts the bytes by it too.
  program_.LanguageIndex = language.index;
  program_.ToolSettings.LanguageFlag = language.flag;
  SaveLanguageFlag();
  FormShow();
}

void TfrmModule::SaveLanguageFlag() {
  program_.SaveLanguageFlag();
}

// Only 1 starts the busy state; any other value ends it. A repeated start leaves the running timer
// alone, since a second SetTimer with the same id would begin its interval anew and delay the
// blink.
void TfrmModule::SetBusy(std::uint8_t on) {
  if (on == 1) {
    if (!tmrBusy.enabled)
      SetTimer(hwnd_, kBusyTimer, static_cast<UINT>(kBusyBlink.count()), nullptr);
    tmrBusy.enabled = true;
    SetWindowEnabled(false);
  } else {
    SetWindowEnabled(true);
    KillTimer(hwnd_, kBusyTimer);
    tmrBusy.enabled = false;
  }
}

void TfrmModule::SetWindowEnabled(bool enabled) {
  if (enabled == windowEnabled_)
    return;
  windowEnabled_ = enabled;
  if (!enabled) {
    // A disabled window loses the keyboard focus; it comes back where it was.
    if (HWND focus = GetFocus(); focus != nullptr && IsChild(hwnd_, focus))
      lastFocus_ = focus;
    EnableWindow(hwnd_, FALSE);
    return;
  }
  EnableWindow(hwnd_, TRUE);
  // Focus is given back only when this window is active and no window of the thread has it. A
  // remembered control that is disabled by now cannot take the keyboard, so btnScan gets it
  // instead.
  if (GetActiveWindow() == hwnd_ && GetFocus() == nullptr)
    SetFocus(lastFocus_ != nullptr && IsWindowEnabled(lastFocus_) ? lastFocus_ : btnScan);
}

void TfrmModule::SetCursor(ScreenCursor cursor) {
  cursor_ = cursor;
  ::SetCursor(LoadCursorW(nullptr, cursor == ScreenCursor::Hourglass ? IDC_WAIT : IDC_ARROW));
}

void TfrmModule::ShowLamp(Outcome outcome) {
  lampColor_ = outcome == Outcome::Success ? clYellow : clRed;
  // The tone that follows blocks the loop: paint now so lamp and message show meanwhile.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TfrmModule::SetCardFlash(bool on) {
  // Only the stored look changes here; DrawPanel picks the colour up through LookOf at the next
  // paint. Without RDW_UPDATENOW that paint waits until messages are dispatched.
  looks_[static_cast<std::size_t>(InfoPanel::Message)].color = on ? clRed : clActiveCaption();
  RedrawWindow(pnMsg, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TfrmModule::SetReadCardCaption(const std::string& bytes) {
  SetCaption(btnReadCard, bytes);
}

void TfrmModule::SetOtherControlsEnabled(bool enabled) {
  // btnReadCard is not in the list, so it stays usable while these five are greyed.
  for (HWND control : {btnScan, btnBaudRate, btnClear, cmbBaudRate, btnExit})
    EnableWindow(control, enabled ? TRUE : FALSE);
}

bool TfrmModule::OtherControlsEnabled() const {
  // btnScan answers for all five controls, which SetOtherControlsEnabled switches together.
  return IsWindowEnabled(btnScan) != FALSE;
}

// Empties the queue without waiting for more, so timer ticks, paints and clicks are handled while
// an operation runs. Handlers can therefore run nested inside an operation's call and have to
// check the state before they act.
void TfrmModule::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PM_REMOVE has taken WM_QUIT out of the queue, so it is posted again; without the return this
    // loop would fetch its own post over and over.
    if (message.message == WM_QUIT) {
      // The application's loop ends on it once the running operation is over.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (!PreTranslate(message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

void TfrmModule::ShowError(const std::string& message) {
  ShowException(hwnd_, message);
  // The message box enables its owner again when it closes, busy or not.
  EnableWindow(hwnd_, windowEnabled_ ? TRUE : FALSE);
}

void TfrmModule::ShowText(InfoPanel panel, const std::string& bytes) {
  // The order must match the values of InfoPanel, and so the order of looks_ and of the array in
  // LookOf.
  const HWND panels[] = {pnMsg, pnSerial, pnVersion, pnCustomer};
  SetCaption(panels[static_cast<int>(panel)], bytes);
}

std::int32_t TfrmModule::ListIndex() const {
  // Gives -1 (CB_ERR) when no entry is selected.
  return static_cast<std::int32_t>(SendMessageW(cmbBaudRate, CB_GETCURSEL, 0, 0));
}

void TfrmModule::SetListIndex(std::int32_t index) {
  SendMessageW(cmbBaudRate, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool TfrmModule::LockChecked() const {
  return SendMessageW(chkLock, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TfrmModule::SetCaption(HWND control, const std::string& bytes) {
  SetWindowTextW(control, WideText(bytes, program_.LanguageIndex).c_str());
}

const PanelLook& TfrmModule::LookOf(HWND panel) const {
  const HWND panels[] = {pnMsg, pnSerial, pnVersion, pnCustomer};
  for (std::size_t i = 0; i < looks_.size(); ++i) {
    if (panels[i] == panel)
      return looks_[i];
  }
  // A handle that is none of the four panels gets the message panel's look.
  return looks_[0];
}

void TfrmModule::OnClick(int id, HWND control) {
  // A click that reaches a disabled window or control some other way than by mouse
  // or key (a posted BM_CLICK, an accessibility action) is input all the same.
  if (!windowEnabled_ || (control != nullptr && !IsWindowEnabled(control)))
    return;
  switch (id) {
    case kBtnScan:
      return btnScanClick();
    case kBtnBaudRate:
      return btnBaudRateClick();
    case kBtnClear:
      return btnClearClick();
    case kBtnExit:
      return btnExitClick();
    case kBtnEng:
      return btnEngClick();
    case kBtnGB:
      return btnGBClick();
    case kBtnBIG5:
      return btnBIG5Click();
    case kBtnReadCard:
      return btnReadCardClick();
    default:
      break;
  }
}

bool TfrmModule::PreTranslate(MSG& message) {
  if (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd))
    return false;
  // The dialog manager leaves Enter on an owner-drawn button to the default button.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && GetFocus() == btnEng) {
    SendMessageW(btnEng, BM_CLICK, 0, 0);
    return true;
  }
  // IsDialogMessageW dispatches what it processes, so after true the caller must not translate or
  // dispatch the message again.
  return IsDialogMessageW(hwnd_, &message) != FALSE;
}

LRESULT CALLBACK TfrmModule::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowOwner(window, message, lParam, &TfrmModule::hwnd_);
  if (self == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  // An error a handler lets out is shown and the loop goes on, as the application does.
  try {
    // Exceptions have to end in this function: they must not unwind through the Windows code that
    // called it.
    return self->OnMessage(message, wParam, lParam);
  } catch (const std::exception& error) {
    ShowException(window, error.what());
  } catch (...) {
    ShowException(window, kUnknownError);
  }
  return 0;
}

}  // namespace korvel::win32
