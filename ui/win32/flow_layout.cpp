/*
 * Places controls in left-to-right lines that wrap at the right edge, then fits a list and a line
 * of text beneath them. FlowControls turns item widths into positions and returns the bottom of
 * its last line, from which LayOutWindow starts the list. The measuring functions share Extent,
 * which uses the control's own font. Nothing is kept between calls, so a new client size needs a
 * new layout.
 */
#include "ui/win32/flow_layout.h"

#include <algorithm>
#include <string>

#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

// The width of items[from, to) laid side by side.
int RunWidth(const std::vector<FlowItem>& items, std::size_t from, std::size_t to, int gap) {
  int width = 0;
  for (std::size_t i = from; i < to; ++i)
    width += items[i].width + (i > from ? gap : 0);
  return width;
}

// The drop height enlarges only the window: FlowControls advances by the line height alone, so the
// extra room overlaps what lies below.
void Place(const FlowItem& item, int left, int top, int height) {
  SetWindowPos(item.control, nullptr, left, top, item.width, height + item.dropHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE Extent(HWND control, const wchar_t* text, std::size_t length) {
  HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size);
  // The DC must give up the control's font before it is released; the font is not ours to delete.
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

}  // namespace

int FlowControls(const std::vector<FlowItem>& items, const RECT& area, int height, int gap) {
  int left = area.left, top = area.top;
  // A line holds what fits; the first item of a line stays on it, however wide.
  const auto fits = [&](int width) { return left == area.left || left + width <= area.right; };
  const auto newLine = [&] {
    left = area.left;
    top += height + gap;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].toRight) {
      // The group at the right goes to the line's end, or to the end of a line of its own.
      const int width = RunWidth(items, i, items.size(), gap);
      if (!fits(width))
        newLine();
      // The group is never split: one wider than the area starts at its left edge and runs past
      // the right.
      left = std::max(left, static_cast<int>(area.right) - width);
      for (; i < items.size(); ++i) {
        Place(items[i], left, top, height);
        left += items[i].width + gap;
      }
      break;
    }
    // In an area from 8 to 200 with gap 6, a first item 100 wide leaves left at 114; a second
    // would end at 214, so it wraps.
    if (!fits(items[i].width))
      newLine();
    Place(items[i], left, top, height);
    left += items[i].width + gap;
  }
  // Without items this still counts one line.
  return top + height;
}

void LayOutWindow(HWND window, const std::vector<FlowItem>& items, const WindowLayout& layout) {
  RECT client{};
  GetClientRect(window, &client);
  const int margin = layout.margin, gap = layout.gap;
  const RECT area{margin, margin, client.right - margin, client.bottom - margin};
  const int top = FlowControls(items, area, layout.lineHeight, gap) + gap;
  const int line = TextHeight(layout.line) + gap;
  const int width = std::max(0, static_cast<int>(client.right) - 2 * margin);
  // The bottom line is placed upwards from the client's edge and the list gets what remains, down
  // to 0 in a low window.
  const int lineTop = client.bottom - margin - line;
  SetWindowPos(layout.list, nullptr, margin, top, width, std::max(0, lineTop - gap - top),
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(layout.line, nullptr, margin, lineTop, width, line, SWP_NOZORDER | SWP_NOACTIVATE);
}

int TextWidth(HWND control) {
  return TextWidth(control, WindowText(control));
}

int TextWidth(HWND control, const std::wstring& text) {
  return Extent(control, text.c_str(), text.size()).cx;
}

int TextHeight(HWND control) {
  return Extent(control, L"0", 1).cy;
}

}  // namespace korvel::win32
