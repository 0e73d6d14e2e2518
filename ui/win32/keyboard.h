// The keyboard in a window of standard controls that is no dialog: Tab and Shift+Tab from
// control to control, Space on a button or box, and Enter on a push button pressing it.
#pragma once

#include <windows.h>

namespace korvel::win32 {

// True when `message` was used up by the keys above for `window` and its controls.
bool DialogKeys(HWND window, MSG& message);

}  // namespace korvel::win32
