#include "ui/qt/look.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStringList>

namespace korvel {
namespace {

// Chinese texts take their glyphs from the CJK family at the end of each list.
QFont FontOf(const QStringList& families, int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixelSize);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

QColor FromRgb(const Rgb& rgb) {
  return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

QFont SansSerifFont(int pixelSize, bool bold) {
  return FontOf({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans", "WenQuanYi Zen Hei"},
                pixelSize, bold);
}

QFont SerifFont(int pixelSize, bool bold) {
  return FontOf({"Times New Roman", "Liberation Serif", "DejaVu Serif", "WenQuanYi Zen Hei"},
                pixelSize, bold);
}

QFont FontOf(const FontSpec& font) {
  return font.face == Face::Serif ? SerifFont(font.pixels, font.bold)
                                  : SansSerifFont(font.pixels, font.bold);
}

QColor ToQColor(Colour colour) {
  if (const auto fixed = FixedRgb(colour))
    return FromRgb(*fixed);
  const QPalette palette = QGuiApplication::palette();
  switch (colour) {
    case Colour::Highlight:
      return palette.color(QPalette::Highlight);
    case Colour::BtnFace:
      return palette.color(QPalette::Button);
    case Colour::WindowText:
      return palette.color(QPalette::WindowText);
    case Colour::ActiveCaption:
      return FromRgb(kClassicActiveCaption);
    default:
      return {};
  }
}

void SetControlColor(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
  palette.setColor(QPalette::Active, role, color);
  palette.setColor(QPalette::Inactive, role, color);
}

}  // namespace korvel
