// Controls laid out in lines, as wide as their texts in their fonts need: the rows of buttons
// above the rack's table and the journal's list, at any screen resolution and in any language.
// Sizes here are in layout pixels (96 dpi); a window scales them to its resolution.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace korvel::win32 {

// The room around a window's controls, and between them.
inline constexpr int kFlowMargin = 8;
inline constexpr int kFlowGap = 6;
// A control's height beyond its text's, and a button's width beyond its text's.
inline constexpr int kLineExtra = 12;
inline constexpr int kButtonPadding = 24;

struct FlowItem {
  HWND control = nullptr;
  int width = 0;
  // Room below the line the window takes too (a drop-down list's opened list).
  int dropHeight = 0;
  // This item and those after it stand together at the right end of a line.
  bool toRight = false;
};

// Places `items` left to right in `area` from its top, each `height` high and `gap` apart, a
// new line where the next would pass the right edge; gives the bottom of the last line.
int FlowControls(const std::vector<FlowItem>& items, const RECT& area, int height, int gap);

// A window of lines of controls at the top, a list filling the middle and a line of text at
// the bottom: each in device pixels.
struct WindowLayout {
  int margin;
  int gap;
  int lineHeight;  // of a line of controls
  HWND list;
  HWND line;
};
void LayOutWindow(HWND window, const std::vector<FlowItem>& items, const WindowLayout& layout);

// The width of the control's window text in its font.
int TextWidth(HWND control);
// The width of `text` in the control's font.
int TextWidth(HWND control, const std::wstring& text);
// The height of a line of text in the control's font.
int TextHeight(HWND control);

}  // namespace korvel::win32
