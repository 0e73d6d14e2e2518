#include "ui/win32/look.h"

#include <array>
#include <initializer_list>

namespace korvel::win32 {
namespace {

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool Installed(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The first of `faces` that is installed; the last one when none is, and GDI's own
// choice for the character set then stands in.
const wchar_t* FirstInstalled(std::initializer_list<const wchar_t*> faces) {
  for (const wchar_t* face : faces) {
    if (Installed(face))
      return face;
  }
  return *(faces.end() - 1);
}

struct LanguageFaces {
  BYTE charSet;
  const wchar_t* sansSerif;
  const wchar_t* serif;
};

// Windows' own Chinese faces first; WenQuanYi where Wine takes its fonts from the
// system (Latin-only faces would show boxes).
LanguageFaces FacesOf(std::int32_t languageIndex) {
  switch (languageIndex) {
    case 1: {
      const wchar_t* face =
          FirstInstalled({L"SimSun", L"Microsoft YaHei", L"NSimSun", L"WenQuanYi Zen Hei"});
      return {GB2312_CHARSET, face, face};
    }
    case 2: {
      const wchar_t* face =
          FirstInstalled({L"MingLiU", L"PMingLiU", L"Microsoft JhengHei", L"WenQuanYi Zen Hei"});
      return {CHINESEBIG5_CHARSET, face, face};
    }
    default:
      return {ANSI_CHARSET, L"MS Sans Serif", L"Times New Roman"};
  }
}

// A function of user32 that older Windows lack; null there.
template <typename Function>
Function User32(const char* name) {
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

void AdjustFrameForDpi(RECT& frame, DWORD style, UINT dpi) {
  const auto adjust =
      User32<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  if (adjust != nullptr)
    adjust(&frame, style, FALSE, 0, dpi);
  else
    AdjustWindowRectEx(&frame, style, FALSE, 0);
}

FontHandle MakeFont(const FontSpec& wanted, std::int32_t languageIndex, Scale scale) {
  const LanguageFaces faces = FacesOf(languageIndex);
  LOGFONTW font{};
  font.lfHeight = -scale(wanted.pixels);  // negative: the character height, leading excluded
  font.lfWeight = wanted.bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = faces.charSet;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(font.lfFaceName, wanted.face == Face::Serif ? faces.serif : faces.sansSerif,
            LF_FACESIZE);
  return FontHandle(CreateFontIndirectW(&font));
}

const wchar_t* ChineseWordFace() {
  return FirstInstalled({L"SimSun", L"MingLiU", L"Microsoft YaHei", L"WenQuanYi Zen Hei Sharp",
                         L"WenQuanYi Zen Hei"});
}

COLORREF ToColorref(Colour colour) {
  if (FixedRgb(colour))
    return FixedColorref(colour);
  switch (colour) {
    case Colour::ActiveCaption:
      return GetSysColor(COLOR_ACTIVECAPTION);
    case Colour::Highlight:
      return clHighlight();
    case Colour::BtnFace:
      return clBtnFace();
    default:
      return clWindowText();
  }
}

}  // namespace korvel::win32
