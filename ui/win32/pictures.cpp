#include "ui/win32/pictures.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "ui/win32/look.h"

namespace korvel::win32 {
namespace {

// Pixels as 0xAARRGGBB, top row first.
struct Canvas {
  int width;
  int height;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);

  void Set(int x, int y, COLORREF color) {
    pixels[static_cast<std::size_t>(y * width + x)] =
        0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  }
};

IconHandle ToIcon(const Canvas& canvas) {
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
  std::memcpy(bits, canvas.pixels.data(), canvas.pixels.size() * sizeof(std::uint32_t));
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

// Draws with GDI on white and gives each pixel `ink` with the darkness of what was
// drawn there as its alpha: white stays transparent, as on the original's buttons.
Canvas DrawnInk(int width, int height, COLORREF ink, const std::function<void(HDC)>& draw) {
  Canvas canvas{width, height};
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
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
    const std::uint32_t darkness = 255u - (drawn[i] & 0xFFu);
    const std::uint32_t rgb = (GetRValue(ink) << 16) | (GetGValue(ink) << 8) | GetBValue(ink);
    canvas.pixels[i] = (darkness << 24) | rgb;
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return canvas;
}

IconHandle ChineseWordPicture(const wchar_t* word) {
  const Canvas canvas = DrawnInk(34, 16, clRed, [word](HDC dc) {
    // Crisp pixels at this small size, as the bitmap strikes of the Linux picture.
    HFONT font = CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                             DEFAULT_PITCH, ChineseWordFace());
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, clBlack);
    RECT box{0, 0, 34, 16};
    DrawTextW(dc, word, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
  });
  return ToIcon(canvas);
}

void FillBox(Canvas& canvas, int left, int top, int width, int height, COLORREF color) {
  for (int y = top; y < top + height && y < canvas.height; ++y) {
    for (int x = left; x < left + width && x < canvas.width; ++x)
      canvas.Set(x, y, color);
  }
}

// Whether (x, y) lies inside the polygon, by the even-odd rule at the pixel's centre.
bool Inside(const std::vector<POINT>& polygon, int x, int y) {
  const double px = x + 0.5, py = y + 0.5;
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const double xi = polygon[i].x, yi = polygon[i].y, xj = polygon[j].x, yj = polygon[j].y;
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
      inside = !inside;
  }
  return inside;
}

void FillPolygon(Canvas& canvas, const std::vector<POINT>& polygon, COLORREF color) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (Inside(polygon, x, y))
        canvas.Set(x, y, color);
    }
  }
}

}  // namespace

IconHandle MagnifierPicture() {
  Canvas canvas{16, 16};
  const double cx = 6.0, cy = 6.0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (d <= 3.6) {
        canvas.Set(x, y, (x + y) % 2 == 0 ? RGB(0, 255, 255) : RGB(255, 255, 255));
      } else if (d <= 5.3) {
        // The ring, darker on its lower right.
        canvas.Set(x, y, x + y > 13 ? RGB(96, 96, 96) : RGB(160, 160, 160));
      } else if (x >= 9 && y >= 9 && std::abs(x - y) <= 1) {
        canvas.Set(x, y, x == y ? RGB(0, 0, 255) : RGB(0, 0, 128));
      }
    }
  }
  return ToIcon(canvas);
}

IconHandle SimplifiedChinesePicture() {
  return ChineseWordPicture(L"\u7C21\u4F53");  // 簡体
}

IconHandle TraditionalChinesePicture() {
  return ChineseWordPicture(L"\u7E41\u9AD4");  // 繁體
}

IconHandle ExitPicture() {
  Canvas canvas{16, 16};
  // Door frame and the open door leaf.
  FillBox(canvas, 2, 2, 8, 13, RGB(64, 64, 64));
  FillBox(canvas, 3, 3, 6, 11, RGB(255, 255, 255));
  FillPolygon(canvas, {{3, 3}, {7, 5}, {7, 15}, {3, 13}}, RGB(176, 104, 32));
  FillBox(canvas, 6, 9, 1, 2, RGB(255, 215, 0));
  // The green arrow leading out to the right.
  FillPolygon(canvas, {{9, 7}, {12, 7}, {12, 4}, {16, 8}, {12, 12}, {12, 9}, {9, 9}},
              RGB(0, 160, 0));
  return ToIcon(canvas);
}

}  // namespace korvel::win32
