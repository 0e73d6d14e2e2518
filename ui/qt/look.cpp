/*
 * Turns the layout's fonts and colours into Qt's own. FontOf builds one QFont from the faces that
 * FacesOf picks for a language. ToQColor resolves a Colour through RgbOf against a scheme read
 * anew from the application palette at each call, so a later palette change reaches only colours
 * converted after it.
 */
#include "ui/qt/look.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStringList>

#include "core/window_look.h"

namespace korvel {
namespace {

Rgb FromQColor(const QColor& color) {
  return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
          static_cast<std::uint8_t>(color.blue())};
}

// The scheme as the application palette gives it; it has no title-bar colour.
SchemeColours Scheme() {
  const QPalette palette = QGuiApplication::palette();
  return {.activeCaption = std::nullopt,
          .highlight = FromQColor(palette.color(QPalette::Highlight)),
          .btnFace = FromQColor(palette.color(QPalette::Button)),
          .windowText = FromQColor(palette.color(QPalette::WindowText))};
}

}  // namespace

QFont FontOf(const FontSpec& font, std::int32_t languageIndex) {
  const TextFaces faces = FacesOf(font.face, languageIndex);
  QStringList families;
  // Latin faces go first, so the Chinese ones serve only characters the Latin ones lack.
  for (const char* face : faces.latin)
    families << QString::fromLatin1(face);
  for (const char* face : faces.chinese)
    families << QString::fromLatin1(face);
  QFont qfont;
  qfont.setFamilies(families);
  qfont.setPixelSize(font.pixels);
  qfont.setWeight(font.bold ? QFont::Bold : QFont::Normal);
  return qfont;
}

QColor ToQColor(Colour colour) {
  const std::optional<Rgb> rgb = RgbOf(colour, Scheme());
  // Without a value from RgbOf this is an invalid QColor.
  return rgb ? QColor(rgb->red, rgb->green, rgb->blue) : QColor();
}

void SetControlColor(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
  palette.setColor(QPalette::Active, role, color);
  palette.setColor(QPalette::Inactive, role, color);
}

}  // namespace korvel
