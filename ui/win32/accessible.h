// What an accessibility client (MSAA, and UI Automation over it) reads of a control beyond
// its window text: a name for a control that shows none of its own (a list, a drop-down
// list), and a description.
#pragma once

#include <windows.h>

#include <string>

namespace korvel::win32 {

enum class AccessibleText { Name, Description };

// Sets the control's name or description; empty clears it. Nothing happens where the system
// offers no such service.
void SetAccessibleText(HWND control, AccessibleText kind, const std::wstring& text);

}  // namespace korvel::win32
