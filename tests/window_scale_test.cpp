// The window on a screen of higher resolution: ctest runs this at QT_SCALE_FACTOR 1.5
// and 2 as well as at 1. Every button picture is drawn anew at the window's device pixel
// ratio, and the screen shows that drawing, not the 1x picture made larger.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/ui_test_support.h"
#include "ui/qt/pictures.h"

namespace korvel {
namespace {

struct PictureCase {
  const char* name;
  const char* button;
  Picture picture;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.name;
}

// As a pixmap holds it: alpha premultiplied, so that a picture and the pixmap made of it
// compare equal where the characters' edges are partly transparent.
QImage Argb(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whether every opaque pixel of `picture` shows unchanged somewhere in `shown`, all at
// one offset: the picture put on the screen pixel for pixel.
bool ShowsOpaquePixels(const QImage& shown, const QImage& picture) {
  for (int top = 0; top + picture.height() <= shown.height(); ++top) {
    for (int left = 0; left + picture.width() <= shown.width(); ++left) {
      bool all = true;
      for (int y = 0; all && y < picture.height(); ++y) {
        for (int x = 0; all && x < picture.width(); ++x) {
          const QRgb pixel = picture.pixel(x, y);
          all = qAlpha(pixel) != 255 || shown.pixel(left + x, top + y) == pixel;
        }
      }
      if (all)
        return true;
    }
  }
  return false;
}

class ScaledPictures : public testing::TestWithParam<PictureCase>, public test::WindowFixture {};

TEST_P(ScaledPictures, ShowDrawnAtTheWindowsDevicePixelRatio) {
  const PictureCase& c = GetParam();
  TfrmModule& f = form();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  const qreal scale = f.devicePixelRatio();
  if (const char* factor = std::getenv("QT_SCALE_FACTOR")) {
    ASSERT_DOUBLE_EQ(scale, std::stod(factor));
  }
  auto* button = f.findChild<QAbstractButton*>(QString::fromLatin1(c.button));
  ASSERT_NE(button, nullptr);

  const QImage small = Argb(PictureImage(c.picture));
  const QImage drawn = Argb(PictureImage(c.picture, scale));
  EXPECT_EQ(drawn.size(), (QSizeF(small.size()) * scale).toSize());
  // What the style paints the button's picture from, as it asks at the window's ratio.
  EXPECT_EQ(Argb(button->icon().pixmap(button->iconSize(), scale).toImage()), drawn);
  EXPECT_TRUE(ShowsOpaquePixels(Argb(button->grab().toImage()), drawn));
  if (scale > 1) {
    for (const Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation}) {
      EXPECT_NE(small.scaled(drawn.size(), Qt::IgnoreAspectRatio, mode), drawn) << mode;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ScaledPictures,
    testing::Values(PictureCase{"Magnifier", "btnScan", Picture::Magnifier},
                    PictureCase{"Exit", "btnExit", Picture::Exit},
                    PictureCase{"SimplifiedChinese", "btnGB", Picture::SimplifiedChinese},
                    PictureCase{"TraditionalChinese", "btnBIG5", Picture::TraditionalChinese}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
