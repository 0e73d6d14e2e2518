// The Win32 window's button pictures at the window's resolution: at 144 and 192 dpi each
// is an icon drawn anew at that scale, the shapes painted on the finer grid and the words
// written at the larger size, not the 96-dpi picture made larger.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/button_pictures.h"
#include "ui/win32/pictures.h"

namespace korvel::win32 {
namespace {

// The icon's pixels as 0xAARRGGBB, top row first.
PicturePixels IconPixels(const IconHandle& icon) {
  ICONINFO info{};
  if (icon == nullptr || GetIconInfo(icon.get(), &info) == FALSE)
    return {0, 0, {}};
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  PicturePixels pixels{bitmap.bmWidth, bitmap.bmHeight, {}};
  pixels.argb.resize(static_cast<std::size_t>(pixels.width) *
                     static_cast<std::size_t>(pixels.height));
  BITMAPINFO header{};
  header.bmiHeader = {
      sizeof header.bmiHeader, pixels.width, -pixels.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(pixels.height), pixels.argb.data(), &header,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels;
}

// `pixels` made `scale` times larger, each pixel copied: what a drawing at 96 dpi
// enlarged by the screen would show.
PicturePixels Enlarged(const PicturePixels& pixels, double scale) {
  PicturePixels large{DevicePixels(pixels.width, scale), DevicePixels(pixels.height, scale), {}};
  for (int y = 0; y < large.height; ++y) {
    for (int x = 0; x < large.width; ++x) {
      large.argb.push_back(pixels.argb[static_cast<std::size_t>(
          static_cast<int>(y / scale) * pixels.width + static_cast<int>(x / scale))]);
    }
  }
  return large;
}

std::size_t Inked(const PicturePixels& pixels) {
  std::size_t inked = 0;
  for (const std::uint32_t argb : pixels.argb)
    inked += (argb >> 24) != 0;
  return inked;
}

struct PictureCase {
  const char* name;
  Picture picture;
  double scale;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.name;
}

class ScaledPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(ScaledPicture, IsDrawnAtTheScaleNotEnlarged) {
  const PictureCase& c = GetParam();
  const PicturePixels small = IconPixels(PictureIcon(c.picture, 1.0));
  const PicturePixels large = IconPixels(PictureIcon(c.picture, c.scale));
  ASSERT_GT(small.width, 0);
  EXPECT_EQ(large.width, DevicePixels(small.width, c.scale));
  EXPECT_EQ(large.height, DevicePixels(small.height, c.scale));
  EXPECT_NE(large.argb, Enlarged(small, c.scale).argb);
  // About as much ink as the larger picture needs: the same drawing, at its size.
  EXPECT_GT(Inked(large), Inked(small) * c.scale * c.scale / 2);
  const DrawnPicture drawn = DrawAt(c.picture, c.scale);
  if (const auto* pixels = std::get_if<PicturePixels>(&drawn)) {
    EXPECT_EQ(large.argb, pixels->argb) << "the shapes as painted at that scale";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ScaledPicture,
    testing::Values(PictureCase{"MagnifierAt192Dpi", Picture::Magnifier, 2.0},
                    PictureCase{"ExitAt144Dpi", Picture::Exit, 1.5},
                    PictureCase{"SimplifiedChineseAt192Dpi", Picture::SimplifiedChinese, 2.0},
                    PictureCase{"TraditionalChineseAt144Dpi", Picture::TraditionalChinese, 1.5}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::win32
