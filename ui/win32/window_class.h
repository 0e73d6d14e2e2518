// The window classes of this program's own windows, registered once each.
#pragma once

#include <windows.h>

namespace korvel::win32 {

// The program's module, which holds its classes and resources.
HINSTANCE Instance();

// Registers the class `name` unless it is already: `procedure`, the arrow, the program's icon
// when `icon`, and `background` for its empty area (none: the window paints all of it).
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background, bool icon);

// What kind of window a control is: its class and styles.
struct ChildKind {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle = 0;
};
// A shown child window of `parent` with the id `id`, without text, place or size yet.
HWND CreateChild(HWND parent, int id, const ChildKind& kind);

}  // namespace korvel::win32
