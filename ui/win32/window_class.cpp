/*
 * Registers window classes and creates child controls, both against the module of the running
 * executable.
 */
#include "ui/win32/window_class.h"

#include "ui/win32/resources.h"

namespace korvel::win32 {

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background, bool icon) {
  WNDCLASSEXW window{};
  // GetClassInfoExW and RegisterClassExW both need the size set beforehand.
  window.cbSize = sizeof window;
  // A name already registered keeps its first procedure, icon and background; the new arguments
  // are ignored.
  if (GetClassInfoExW(Instance(), name, &window))
    return;
  window.lpfnWndProc = procedure;
  window.hInstance = Instance();
  window.hIcon = icon ? LoadIconW(Instance(), MAKEINTRESOURCEW(kApplicationIcon)) : nullptr;
  window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window.hbrBackground = background;
  window.lpszClassName = name;
  RegisterClassExW(&window);
}

HWND CreateChild(HWND parent, int id, const ChildKind& kind) {
  // For a child window the menu argument carries the control id, which comes back in WM_COMMAND's
  // low word.
  return CreateWindowExW(kind.exStyle, kind.windowClass, L"", WS_CHILD | WS_VISIBLE | kind.style, 0,
                         0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         Instance(), nullptr);
}

}  // namespace korvel::win32
