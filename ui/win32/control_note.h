// A control's note: the tooltip that shows over it and the description an accessibility
// client reads of it (the message panel's findings after a scan that found no module).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace korvel::win32 {

class ControlNotes {
 public:
  ControlNotes() = default;
  ~ControlNotes();
  ControlNotes(const ControlNotes&) = delete;
  ControlNotes& operator=(const ControlNotes&) = delete;

  // The tooltip window belongs to `window`, which owns the controls noted.
  void Attach(HWND window);
  // The note of `control`; empty: none (no tooltip shows, no description is read).
  void Set(HWND control, const std::wstring& note);
  HWND TooltipWindow() const { return tooltip_; }

 private:
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  std::vector<HWND> tools_;  // the controls with a tool
};

}  // namespace korvel::win32
