#include "ui/win32/control_note.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/accessible.h"

namespace korvel::win32 {
namespace {

// Wide enough for a finding's line; longer lines wrap, and '\n' breaks them.
constexpr int kTipWidth = 600;
// How long a note of several lines stays up while the pointer rests (ms).
constexpr int kTipShown = 30000;

TTTOOLINFOW ToolOf(HWND window, HWND control, LPWSTR text) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text;
  return tool;
}

}  // namespace

ControlNotes::~ControlNotes() {
  // The window that owns it may have taken it along already.
  if (tooltip_ != nullptr && IsWindow(tooltip_))
    DestroyWindow(tooltip_);
}

void ControlNotes::Attach(HWND window) {
  window_ = window;
  tooltip_ = CreateWindowExW(
      WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
  if (tooltip_ == nullptr)
    return;
  SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
  SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, kTipShown);
}

void ControlNotes::Set(HWND control, const std::wstring& note) {
  if (tooltip_ != nullptr && control != nullptr) {
    std::wstring text = note;
    TTTOOLINFOW tool = ToolOf(window_, control, text.data());
    // A control gets its tool with its first note, and keeps it, empty, after.
    if (std::find(tools_.begin(), tools_.end(), control) == tools_.end()) {
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      tools_.push_back(control);
    } else {
      SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    SendMessageW(tooltip_, TTM_ACTIVATE, note.empty() ? FALSE : TRUE, 0);
  }
  // The description UI Automation and MSAA read.
  SetAccessibleText(control, AccessibleText::Description, note);
}

}  // namespace korvel::win32
