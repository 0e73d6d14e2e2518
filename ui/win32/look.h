// Fonts, colours and the screen scale of the main window. The window was laid out at
// 96 dpi for "MS Sans Serif" and "Times New Roman"; Chinese texts need a face with
// their glyphs, chosen per language from the faces this machine has.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <type_traits>

namespace korvel::win32 {

// The window's fixed colours; the others follow the system's colour scheme.
inline constexpr COLORREF clYellow = RGB(255, 255, 0);
inline constexpr COLORREF clRed = RGB(255, 0, 0);
inline constexpr COLORREF clWhite = RGB(255, 255, 255);
inline constexpr COLORREF clBlack = RGB(0, 0, 0);
inline COLORREF clActiveCaption() {
  return GetSysColor(COLOR_ACTIVECAPTION);
}
inline COLORREF clHighlight() {
  return GetSysColor(COLOR_HIGHLIGHT);
}
inline COLORREF clBtnFace() {
  return GetSysColor(COLOR_BTNFACE);
}
inline COLORREF clWindowText() {
  return GetSysColor(COLOR_WINDOWTEXT);
}

// Layout pixels (96 dpi) at the window's present resolution.
struct Scale {
  UINT dpi = USER_DEFAULT_SCREEN_DPI;
  int operator()(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi), 96); }
};

// The resolution of the screen `window` is on; Windows before 10 give the system's.
UINT WindowDpi(HWND window);
// AdjustWindowRectEx at `dpi`, where Windows can do that.
void AdjustFrameForDpi(RECT& frame, DWORD style, UINT dpi);

enum class Face { SansSerif, Serif };

// A font of the layout: its face kind, character height in layout pixels and weight.
struct FontSpec {
  Face face;
  int pixels;
  bool bold;
};

struct GdiDeleter {
  void operator()(HGDIOBJ object) const {
    if (object != nullptr)
      DeleteObject(object);
  }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiDeleter>;

// The font for texts of `languageIndex`: the layout's face in English; for Chinese the
// first installed face with the language's glyphs, in the language's character set.
FontHandle MakeFont(const FontSpec& wanted, std::int32_t languageIndex, Scale scale);
// The face that draws the pictures of Chinese words.
const wchar_t* ChineseWordFace();

}  // namespace korvel::win32
