/*
 * Turns the layout's fonts, colours and sizes into what Windows offers on the present system.
 * MakeFont picks a face, scales its height and sets the character set of the language; ToColorref
 * reads the system colours and lets RgbOf choose among them and the fixed ones. Window sizes go
 * through AdjustFrameForDpi, which like WindowDpi looks up a newer user32 function at run time and
 * falls back to an older call. Nothing is cached, so each call sees the current fonts, colours and
 * resolution.
 */
#include "ui/win32/look.h"

#include <algorithm>
#include <span>
#include <string>

#include "core/button_pictures.h"
#include "core/languages.h"
#include "core/window_look.h"

namespace korvel::win32 {
namespace {

// Being called at all means the face exists, so 0 ends the enumeration at the first match.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Each char becomes one wchar_t without decoding, so face names must be plain ASCII.
std::wstring Wide(const char* face) {
  return std::wstring(face, face + std::char_traits<char>::length(face));
}

bool Installed(const std::wstring& face) {
  LOGFONTW wanted{};
  // With this character set the enumeration matches the name in whatever character sets the face
  // has.
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The first of `faces` that is installed; the last one when none is, and GDI's own
// choice for the character set then stands in.
std::wstring FirstInstalled(std::span<const char* const> faces) {
  for (const char* face : faces) {
    if (Installed(Wide(face)))
      return Wide(face);
  }
  // The list must not be empty, as back() needs an element.
  return Wide(faces.back());
}

// The character set of a language's code page; ANSI for English.
BYTE CharSetOf(std::int32_t languageIndex) {
  CHARSETINFO info{};
  const UINT codePage = LanguageAt(languageIndex).codePage;
  // With TCI_SRCCODEPAGE the pointer argument carries the code page number itself, not an address:
  // 936 gives GB2312_CHARSET, for example.
  if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(codePage)), &info,
                           TCI_SRCCODEPAGE) == FALSE)
    return ANSI_CHARSET;
  return static_cast<BYTE>(info.ciCharset);
}

// The system colour each colour of the scheme is.
int SystemColour(Colour colour) {
  switch (colour) {
    case Colour::ActiveCaption:
      return COLOR_ACTIVECAPTION;
    case Colour::Highlight:
      return COLOR_HIGHLIGHT;
    case Colour::BtnFace:
      return COLOR_BTNFACE;
    // Fixed colours of the layout also end here, so SchemeBrush gives the window text's brush for
    // them.
    default:
      return COLOR_WINDOWTEXT;
  }
}

Rgb SystemRgb(Colour colour) {
  const COLORREF value = GetSysColor(SystemColour(colour));
  return {GetRValue(value), GetGValue(value), GetBValue(value)};
}

// A function of user32 that older Windows lack; null there.
template <typename Function>
Function User32(const char* name) {
  // Looking the function up by name lets the program start where user32 lacks it; a direct import
  // would stop it from loading.
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

UINT WindowDpi(HWND window) {
  const auto getDpiForWindow = User32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (getDpiForWindow != nullptr)
    return getDpiForWindow(window);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return static_cast<UINT>(dpi);
}

// The frame grows outwards from the client rectangle, so its left and top may turn negative and
// only the differences count as size. In a work area from 0 to 1040, a height of 600 puts the top
// at 220.
void PlaceCentred(HWND window, DWORD style, SIZE client, UINT dpi) {
  RECT frame{0, 0, client.cx, client.cy};
  AdjustFrameForDpi(frame, style, dpi);
  MONITORINFO screen{};
  // GetMonitorInfoW fails unless the size is set beforehand.
  screen.cbSize = sizeof screen;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &screen);
  const RECT& area = screen.rcWork;
  const int width = std::min<int>(frame.right - frame.left, area.right - area.left);
  const int height = std::min<int>(frame.bottom - frame.top, area.bottom - area.top);
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TakeSuggestedPlace(HWND window, const RECT& suggested) {
  SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Reckons with no menu and no extended style; the fallback ignores `dpi` and uses the system's
// frame sizes.
void AdjustFrameForDpi(RECT& frame, DWORD style, UINT dpi) {
  const auto adjust =
      User32<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  if (adjust != nullptr)
    adjust(&frame, style, FALSE, 0, dpi);
  else
    AdjustWindowRectEx(&frame, style, FALSE, 0);
}

FontHandle MakeFont(const FontSpec& wanted, std::int32_t languageIndex, Scale scale) {
  const TextFaces faces = FacesOf(wanted.face, languageIndex);
  // A Latin face missing here has GDI's own stand-in; a Chinese one needs a face that
  // holds the characters.
  const std::wstring face =
      faces.chinese.empty() ? Wide(faces.latin.front()) : FirstInstalled(faces.chinese);
  LOGFONTW font{};
  // At 144 dpi, 16 layout pixels become -24.
  font.lfHeight = -scale(wanted.pixels);  // negative: the character height, leading excluded
  font.lfWeight = wanted.bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = CharSetOf(languageIndex);
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
  // The handle owns the font and deletes it, so it must outlive its use by controls.
  return FontHandle(CreateFontIndirectW(&font));
}

std::wstring WordFace() {
  return FirstInstalled(kWordFaces);
}

COLORREF ToColorref(Colour colour) {
  const SchemeColours scheme{.activeCaption = SystemRgb(Colour::ActiveCaption),
                             .highlight = SystemRgb(Colour::Highlight),
                             .btnFace = SystemRgb(Colour::BtnFace),
                             .windowText = SystemRgb(Colour::WindowText)};
  // A colour for which RgbOf gives no value takes the window text's colour.
  const Rgb rgb = RgbOf(colour, scheme).value_or(scheme.windowText);
  return RGB(rgb.red, rgb.green, rgb.blue);
}

// The system owns this brush; it must not go into a BrushHandle, which would delete it.
HBRUSH SchemeBrush(Colour colour) {
  return GetSysColorBrush(SystemColour(colour));
}

}  // namespace korvel::win32
