// Fonts, colours and the screen scale of the main window. The window was laid out at
// 96 dpi for "MS Sans Serif" and "Times New Roman"; Chinese texts need a face with
// their glyphs, chosen per language from the faces this machine has.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/form_controls.h"

namespace korvel::win32 {

// A colour of the layout: the fixed ones as they are, the others from the system's
// colour scheme.
COLORREF ToColorref(Colour colour);

constexpr COLORREF FixedColorref(Colour colour) {
  const Rgb rgb = FixedRgb(colour).value();
  return RGB(rgb.red, rgb.green, rgb.blue);
}
inline constexpr COLORREF clYellow = FixedColorref(Colour::Yellow);
inline constexpr COLORREF clRed = FixedColorref(Colour::Red);
inline constexpr COLORREF clBlack = FixedColorref(Colour::Black);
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
