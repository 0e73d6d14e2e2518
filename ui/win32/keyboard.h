// The keyboard in a window of standard controls that is no dialog: Tab and Shift+Tab from
// control to control, Space on a button or box, and Enter on a push button pressing it.
#pragma once

#include <windows.h>

namespace korvel::win32 {

// True when `message` was used up by the keys above for `window` and its controls.
bool DialogKeys(HWND window, MSG& message);

// The control that had the keyboard's focus when its window went to the background, given
// the focus again when the window comes to the front (a window that is no dialog would
// keep it itself, and Space and Enter would reach no control).
class FocusKeeper {
 public:
  // For WM_ACTIVATE of `window`; true when it gave the focus back, and the message is done.
  bool OnActivate(HWND window, bool active);

 private:
  HWND last_ = nullptr;
};

}  // namespace korvel::win32
