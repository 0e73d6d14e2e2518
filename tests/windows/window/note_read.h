// The tooltip text a window of another process gives one of its controls, read through the
// tooltip window that holds it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace korvel::win32 {

// The text of the tool for `control` in a tooltip window owned by `window` (UTF-16 as
// stored); nothing when there is no such tooltip window or tool.
std::optional<std::wstring> ReadNote(HWND window, HWND control);

}  // namespace korvel::win32
