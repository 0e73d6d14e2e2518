// The parts of the window that Windows does not draw for it: the bevelled panels, the
// status lamp, the red-lettered English button and the coloured line-setting list.
#include <windows.h>

#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>
#include <string>

#include "ui/win32/control_ids.h"
#include "ui/win32/main_window.h"

namespace korvel::win32 {
namespace {

// The extra character is room for the terminator. The reported length may exceed the real one, so
// the text is cut to the count actually copied; an empty caption gives an empty string.
std::wstring WindowText(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The control's font selected into `dc` for as long as this object lives.
class FontOf {
 public:
  FontOf(HDC dc, HWND control)
      : dc_(dc),
        old_(SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)))) {}
  // Puts the previous font back, so the caller's device context leaves as it came. The control's
  // font is only borrowed and is not deleted here.
  ~FontOf() { SelectObject(dc_, old_); }
  FontOf(const FontOf&) = delete;
  FontOf& operator=(const FontOf&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

void Fill(HDC dc, const RECT& rect, COLORREF color) {
  BrushHandle brush(CreateSolidBrush(color));
  FillRect(dc, &rect, brush.get());
}

void CentredText(HDC dc, HWND control, const std::wstring& text, RECT box, COLORREF color) {
  FontOf font(dc, control);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  // DT_VCENTER works only together with DT_SINGLELINE; DT_NOPREFIX draws an ampersand as itself
  // instead of underlining the next letter.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

void TfrmModule::DrawItem(const DRAWITEMSTRUCT& item) {
  switch (item.CtlType) {
    case ODT_STATIC:
      return DrawPanel(item);
    case ODT_BUTTON:
      return DrawLanguageButton(item);
    case ODT_COMBOBOX:
      return DrawListEntry(item);
    default:
      break;
  }
}

void TfrmModule::DrawPanel(const DRAWITEMSTRUCT& item) {
  const PanelLook& look = LookOf(item.hwndItem);
  RECT box = item.rcItem;
  // The whole item is filled first, so the look's colour shows in every gap the bevels leave. Each
  // step then shrinks box: with a borderWidth of 2 and both bevels, a side loses 2 + 1 + 2 + 1 = 6
  // pixels, and a panel 100 wide keeps 88 for its text.
  Fill(item.hDC, box, look.color);
  // The sunken border, then the outer bevel, the gap and the inner bevel.
  DrawEdge(item.hDC, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (look.raisedOuter)
    DrawEdge(item.hDC, &box, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  else
    InflateRect(&box, -1, -1);
  InflateRect(&box, -look.borderWidth, -look.borderWidth);
  if (look.loweredInner)
    DrawEdge(item.hDC, &box, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  CentredText(item.hDC, item.hwndItem, WindowText(item.hwndItem), box, look.fontColor);
}

// A button of coloured letters: English, in its row's font colour.
void TfrmModule::DrawLanguageButton(const DRAWITEMSTRUCT& item) {
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  RECT box = item.rcItem;
  if (HTHEME theme = OpenThemeData(item.hwndItem, L"BUTTON")) {
    // Disabled wins over pushed, and pushed over focused, when several flags are set.
    const int state = disabled  ? PBS_DISABLED
                      : pushed  ? PBS_PRESSED
                      : focused ? PBS_DEFAULTED
                                : PBS_NORMAL;
    // A themed button can be partly transparent at its edges, so the parent's background goes
    // beneath it first.
    DrawThemeParentBackground(item.hwndItem, item.hDC, &box);
    DrawThemeBackground(theme, item.hDC, BP_PUSHBUTTON, state, &box, nullptr);
    CloseThemeData(theme);
  } else {
    DrawFrameControl(item.hDC, &box, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0));
    // The classic frame's label moves one pixel with the press; the themed branch leaves it in
    // place.
    if (pushed)
      OffsetRect(&box, 1, 1);
  }
  const ControlRow& row =
      RowOf(ControlOfId(static_cast<int>(item.CtlID)).value_or(Control::btnEng));
  CentredText(item.hDC, item.hwndItem, WindowText(item.hwndItem), box,
              disabled ? GetSysColor(COLOR_GRAYTEXT) : ToColorref(row.fontColour));
  if (focused && (item.itemState & ODS_NOFOCUSRECT) == 0) {
    // Taken from the item's rectangle, not from box, so the focus frame stays still when a pushed
    // label has moved.
    RECT focus = item.rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(item.hDC, &focus);
  }
}

void TfrmModule::DrawListEntry(const DRAWITEMSTRUCT& item) {
  // Set when the closed field is drawn rather than an entry of the opened list.
  const bool field = (item.itemState & ODS_COMBOBOXEDIT) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  // The entry under the mouse in the opened list shows in the colours swapped.
  const bool marked = (item.itemState & ODS_SELECTED) != 0 && !field;
  const ControlRow& row = RowOf(Control::cmbBaudRate);
  const COLORREF colour = ToColorref(row.colour), fontColour = ToColorref(row.fontColour);
  // Disabled is tested before marked, so a disabled list never shows the swapped colours.
  const COLORREF back = disabled ? ToColorref(kWindowColour) : marked ? fontColour : colour;
  const COLORREF fore = disabled ? GetSysColor(COLOR_GRAYTEXT) : marked ? colour : fontColour;
  Fill(item.hDC, item.rcItem, back);
  // An itemID of -1 means there is no entry to draw, as in a field without a selection; only the
  // background and perhaps the focus frame appear.
  if (item.itemID != static_cast<UINT>(-1)) {
    const auto length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
    // CB_ERR (-1) as length is raised to 0. The length leaves out the terminator: 5 characters
    // need a buffer of 6, cut back to 5 after the copy.
    std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
    RECT box = item.rcItem;
    box.left += 2;
    FontOf font(item.hDC, item.hwndItem);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, fore);
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &box,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (field && (item.itemState & ODS_FOCUS) != 0)
    DrawFocusRect(item.hDC, &item.rcItem);
}

LRESULT CALLBACK LampWindowProc(HWND lamp, UINT message, WPARAM wParam, LPARAM lParam) {
  // Claims the erase as done: WM_PAINT covers the whole client area, and a separate erase would
  // make the blinking lamp flicker.
  if (message == WM_ERASEBKGND)
    return 1;
  if (message != WM_PAINT)
    return DefWindowProcW(lamp, message, wParam, lParam);
  PAINTSTRUCT paint;
  // BeginPaint and EndPaint run even when no window object is found; otherwise the area would stay
  // invalid and WM_PAINT would keep coming.
  HDC dc = BeginPaint(lamp, &paint);
  const auto* window = reinterpret_cast<const TfrmModule*>(
      GetWindowLongPtrW(GetAncestor(lamp, GA_ROOT), GWLP_USERDATA));
  if (window != nullptr) {
    RECT box;
    GetClientRect(lamp, &box);
    // Outside the circle the message panel shows through.
    Fill(dc, box, window->LookOf(window->Handle(Control::pnMsg)).color);
    // The circle takes the shorter side and is centred: an area of 30 by 20 gives side 20, left 5
    // and top 0.
    const int side = std::min(box.right, box.bottom);
    const int left = (box.right - side) / 2, top = (box.bottom - side) / 2;
    BrushHandle brush(CreateSolidBrush(window->LampColor()));
    const HGDIOBJ oldBrush = SelectObject(dc, brush.get());
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, left, top, left + side, top + side);
    // The old pen and brush go back before the brush handle is destroyed, since a brush must not
    // be deleted while it is selected into a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
  }
  EndPaint(lamp, &paint);
  return 0;
}

}  // namespace korvel::win32
