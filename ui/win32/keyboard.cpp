#include "ui/win32/keyboard.h"

namespace korvel::win32 {
namespace {

// A push button, which Enter presses when it has the focus; the dialog manager would send
// only the window's default command for it.
bool IsPushButton(HWND control) {
  if (control == nullptr || (SendMessageW(control, WM_GETDLGCODE, 0, 0) &
                             (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON)) == 0)
    return false;
  return IsWindowEnabled(control) != FALSE;
}

}  // namespace

bool DialogKeys(HWND window, MSG& message) {
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && IsPushButton(message.hwnd)) {
    SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    return true;
  }
  return IsDialogMessageW(window, &message) != FALSE;
}

bool FocusKeeper::OnActivate(HWND window, bool active) {
  if (!active) {
    if (HWND focus = GetFocus(); focus != nullptr && IsChild(window, focus))
      last_ = focus;
    return false;
  }
  if (last_ == nullptr || !IsWindow(last_) || !IsChild(window, last_))
    return false;
  SetFocus(last_);
  return true;
}

}  // namespace korvel::win32
