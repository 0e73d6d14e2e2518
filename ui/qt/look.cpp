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

}  // namespace

QFont SansSerifFont(int pixelSize, bool bold) {
  return FontOf({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans", "WenQuanYi Zen Hei"},
                pixelSize, bold);
}

QFont SerifFont(int pixelSize, bool bold) {
  return FontOf({"Times New Roman", "Liberation Serif", "DejaVu Serif", "WenQuanYi Zen Hei"},
                pixelSize, bold);
}

void SetControlColor(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
  palette.setColor(QPalette::Active, role, color);
  palette.setColor(QPalette::Inactive, role, color);
}

QColor clHighlight() {
  return QGuiApplication::palette().color(QPalette::Highlight);
}
QColor clBtnFace() {
  return QGuiApplication::palette().color(QPalette::Button);
}
QColor clWindowText() {
  return QGuiApplication::palette().color(QPalette::WindowText);
}

}  // namespace korvel
