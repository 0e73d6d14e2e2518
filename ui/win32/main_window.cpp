// What the form asks of the window's controls: captions, enabled states, colours, the
// timer, the cursor, painting, messages and the error display.
#include "ui/win32/main_window.h"

#include <exception>

#include "core/start_up.h"
#include "core/utf8.h"
#include "core/window_behaviour.h"
#include "ui/win32/application.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/text.h"
#include "ui/win32/window_owner.h"

namespace korvel::win32 {

void TfrmModule::SetCaption(Control control, const std::string& bytes) {
  SetWindowTextW(Handle(control), WideFromUtf8(ToUtf8(bytes, program_.LanguageIndex)).c_str());
}

void TfrmModule::SetNote(Control control, const std::string& bytes) {
  notes_.Set(Handle(control), WideFromUtf8(ToUtf8(bytes, program_.LanguageIndex)));
}

void TfrmModule::SetEnabled(Control control, bool enabled) {
  EnableWindow(Handle(control), enabled ? TRUE : FALSE);
}

bool TfrmModule::IsEnabled(Control control) const {
  return IsWindowEnabled(Handle(control)) != FALSE;
}

void TfrmModule::SetColour(Control control, Colour colour) {
  if (control == Control::shComm) {
    lampColor_ = ToColorref(colour);
    InvalidateRect(Handle(control), nullptr, FALSE);
    return;
  }
  for (std::size_t i = 0; i < kInfoPanels.size(); ++i) {
    if (kInfoPanels[i] == control)
      looks_[i].color = ToColorref(colour);
  }
  RedrawWindow(Handle(control), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

std::int32_t TfrmModule::ListIndex() const {
  return static_cast<std::int32_t>(SendMessageW(Handle(Control::cmbBaudRate), CB_GETCURSEL, 0, 0));
}

void TfrmModule::SetListIndex(std::int32_t index) {
  SendMessageW(Handle(Control::cmbBaudRate), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool TfrmModule::LockChecked() const {
  return SendMessageW(Handle(Control::chkLock), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TfrmModule::AddListEntry(const std::string& text) {
  SendMessageW(Handle(Control::cmbBaudRate), CB_ADDSTRING, 0,
               reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
}

void TfrmModule::SetLockChecked(bool checked) {
  SendMessageW(Handle(Control::chkLock), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TfrmModule::StartBusyTimer() {
  SetTimer(hwnd_, kBusyTimer, static_cast<UINT>(kBusyBlink.count()), nullptr);
  busyTimer_ = true;
}

void TfrmModule::StopBusyTimer() {
  KillTimer(hwnd_, kBusyTimer);
  busyTimer_ = false;
}

void TfrmModule::SetWindowEnabled(bool enabled) {
  if (!enabled) {
    // A disabled window loses the keyboard focus; it comes back where it was.
    if (HWND focus = GetFocus(); focus != nullptr && IsChild(hwnd_, focus))
      lastFocus_ = focus;
    EnableWindow(hwnd_, FALSE);
    return;
  }
  EnableWindow(hwnd_, TRUE);
  if (GetActiveWindow() == hwnd_ && GetFocus() == nullptr)
    SetFocus(lastFocus_ != nullptr && IsWindowEnabled(lastFocus_) ? lastFocus_
                                                                  : Handle(kDefaultButton));
}

void TfrmModule::SetCursor(ScreenCursor cursor) {
  cursor_ = cursor;
  ::SetCursor(LoadCursorW(nullptr, cursor == ScreenCursor::Hourglass ? IDC_WAIT : IDC_ARROW));
}

void TfrmModule::PaintNow() {
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TfrmModule::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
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
  EnableWindow(hwnd_, form_.WindowEnabled() ? TRUE : FALSE);
}

void TfrmModule::Close() {
  DestroyWindow(hwnd_);
}

void TfrmModule::UseLanguage(std::int32_t languageIndex) {
  if (fontLanguage_ != languageIndex)
    ApplyFonts(languageIndex);
}

const PanelLook& TfrmModule::LookOf(HWND panel) const {
  for (std::size_t i = 0; i < looks_.size(); ++i) {
    if (Handle(kInfoPanels[i]) == panel)
      return looks_[i];
  }
  return looks_[0];
}

bool TfrmModule::PreTranslate(MSG& message) {
  if (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd))
    return false;
  // Enter as the dialog manager takes it, but for every button alike: it leaves Enter on
  // an owner-drawn one to the default button. A control that wants Enter (the opened
  // list) keeps it.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
      (SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                    reinterpret_cast<LPARAM>(&message)) &
       DLGC_WANTMESSAGE) == 0) {
    form_.Click(EnterPresses(ControlOfNative(controls_, GetFocus())));
    return true;
  }
  return IsDialogMessageW(hwnd_, &message) != FALSE;
}

LRESULT CALLBACK TfrmModule::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowOwner(window, message, lParam, &TfrmModule::hwnd_);
  if (self == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  // An error a handler lets out is shown and the loop goes on, as the application does.
  try {
    return self->OnMessage(message, wParam, lParam);
  } catch (const std::exception& error) {
    ShowException(window, error.what());
  } catch (...) {
    ShowException(window, kUnknownError);
  }
  return 0;
}

}  // namespace korvel::win32
