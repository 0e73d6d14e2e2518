// The object behind a window of ours: handed over at WM_NCCREATE through CreateWindowExW's
// last argument, kept in GWLP_USERDATA, and let go at WM_NCDESTROY, so no message reaches an
// object that is gone.
#pragma once

#include <windows.h>

namespace korvel::win32 {

// The owner of `window` for this message, or null when the message is to go to
// DefWindowProcW: one before WM_NCCREATE, or WM_NCDESTROY (the owner's handle is then
// cleared).
template <class Owner>
Owner* WindowOwner(HWND window, UINT message, LPARAM lParam, HWND Owner::*handle) {
  if (message == WM_NCCREATE) {
    auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    owner->*handle = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  }
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (owner != nullptr && message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    owner->*handle = nullptr;
    return nullptr;
  }
  return owner;
}

}  // namespace korvel::win32
