#include "ui/win32/pictures.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ui/win32/look.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

// The largest character size the words are drawn in pixels without greys: that of the
// largest bitmap strike of the Linux face.
constexpr int kLargestCrispWord = 16;

IconHandle ToIcon(const PicturePixels& canvas) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = canvas.width;
  header.bV5Height = -canvas.height;  // top row first
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr)
    return IconHandle();
  std::memcpy(bits, canvas.argb.data(), canvas.argb.size() * sizeof(std::uint32_t));
  HBITMAP mask = CreateBitmap(canvas.width, canvas.height, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  IconHandle icon(CreateIconIndirect(&info));
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

// Draws in black with GDI on white and gives each pixel `ink` with the darkness of what
// was drawn there as its alpha: white stays transparent, as on the original's buttons.
PicturePixels DrawnInk(int width, int height, COLORREF ink, const std::function<void(HDC)>& draw) {
  PicturePixels canvas{width, height,
                       std::vector<std::uint32_t>(
                           static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0)};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) {
    DeleteDC(dc);
    return canvas;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  draw(dc);
  GdiFlush();
  const auto* drawn = static_cast<const std::uint32_t*>(bits);
  for (std::size_t i = 0; i < canvas.argb.size(); ++i) {
    const std::uint32_t darkness = 255u - (drawn[i] & 0xFFu);
    const std::uint32_t rgb = (GetRValue(ink) << 16) | (GetGValue(ink) << 8) | GetBValue(ink);
    canvas.argb[i] = (darkness << 24) | rgb;
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return canvas;
}

// The word measured in device pixels, written at that size.
IconHandle WordPicture(const WordDrawing& word) {
  const std::wstring text = WideFromUtf8(std::string(word.utf8));
  const std::wstring face = WordFace();
  const COLORREF ink = RGB(word.colour.red, word.colour.green, word.colour.blue);
  const PicturePixels canvas = DrawnInk(word.width, word.height, ink, [&](HDC dc) {
    // Crisp pixels at the small size, as the bitmap strikes of the Linux picture; smooth
    // greys above it, as the Linux picture has there too.
    const DWORD quality =
        word.pixelSize <= kLargestCrispWord ? NONANTIALIASED_QUALITY : ANTIALIASED_QUALITY;
    HFONT font =
        CreateFontW(-word.pixelSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH, face.c_str());
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT box{0, 0, word.width, word.height};
    DrawTextW(dc, text.c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
  });
  return ToIcon(canvas);
}

}  // namespace

IconHandle PictureIcon(Picture picture, double scale) {
  const DrawnPicture drawn = DrawAt(picture, scale);
  if (const auto* word = std::get_if<WordDrawing>(&drawn))
    return WordPicture(*word);
  return ToIcon(std::get<PicturePixels>(drawn));
}

}  // namespace korvel::win32
