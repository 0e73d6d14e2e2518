// Fonts, colours and the screen scale of the main window. The window was laid out at
// 96 dpi for "MS Sans Serif" and "Times New Roman" and a Windows colour scheme;
// core/window_look.h says which faces stand in for them and how the scheme's colours are
// taken, this reads them from Windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core/form_controls.h"

namespace korvel::win32 {

// A colour of the layout: the fixed ones as they are, the others from the system's
// colour scheme.
COLORREF ToColorref(Colour colour);
// The system's own brush of a colour of its scheme, which follows the scheme's changes.
HBRUSH SchemeBrush(Colour colour);

// Layout pixels (96 dpi) at the window's present resolution.
struct Scale {
  UINT dpi = USER_DEFAULT_SCREEN_DPI;
  int operator()(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi), 96); }
  // Device pixels a layout pixel.
  double Factor() const { return dpi / 96.0; }
};

// The resolution of the screen `window` is on; Windows before 10 give the system's.
UINT WindowDpi(HWND window);
// `window` with a client area of `client` device pixels at `dpi`, in the middle of its
// screen's work area; on a smaller screen as large as the work area.
void PlaceCentred(HWND window, DWORD style, SIZE client, UINT dpi);
// The place Windows suggests to a window whose screen resolution changed (WM_DPICHANGED).
void TakeSuggestedPlace(HWND window, const RECT& suggested);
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
// first installed face with the language's characters, in the language's character set.
FontHandle MakeFont(const FontSpec& wanted, std::int32_t languageIndex, Scale scale);
// The face that draws the pictures of Chinese words.
std::wstring WordFace();

}  // namespace korvel::win32
