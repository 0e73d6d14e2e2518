// The window class names and the controls' ids: the window builds itself with them, and
// the test driver finds the controls by them.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "core/form_controls.h"

namespace korvel::win32 {

// The window class is named after the window's class, as the original names it.
inline constexpr wchar_t kWindowClass[] = L"TfrmModule";
inline constexpr wchar_t kLampClass[] = L"TShape";
// The hidden application window that owns the main window and carries the taskbar entry.
inline constexpr wchar_t kApplicationClass[] = L"TApplication";

inline constexpr int kNoControl = 0;
// Child window ids follow the declaration order.
inline constexpr int kFirstControlId = 101;

constexpr int ControlIdOf(Control control) {
  return kFirstControlId + static_cast<int>(control);
}

// The id of the control called `name`; kNoControl for another name, and for tmrBusy, a
// window timer and no window.
constexpr int ControlIdOf(std::string_view name) {
  const std::optional<Control> control = ControlNamed(name);
  return control && *control != Control::tmrBusy ? ControlIdOf(*control) : kNoControl;
}

constexpr std::optional<Control> ControlOfId(int id) {
  const int index = id - kFirstControlId;
  if (index < 0 || index >= static_cast<int>(kControlCount))
    return std::nullopt;
  return static_cast<Control>(index);
}

// tmrBusy's id among the window's timers.
inline constexpr UINT_PTR kBusyTimer = 1;

}  // namespace korvel::win32
