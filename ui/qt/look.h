// Fonts and colours of the main window. The window was laid out for "MS Sans Serif"
// and "Times New Roman" and a Windows colour scheme; these are the nearest we have.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace korvel {

// Stand-in for "MS Sans Serif" at a character height of `pixelSize`.
QFont SansSerifFont(int pixelSize, bool bold);
// Stand-in for "Times New Roman".
QFont SerifFont(int pixelSize, bool bold);

// Fixed colours.
inline QColor clYellow() {
  return QColor(255, 255, 0);
}
inline QColor clRed() {
  return QColor(255, 0, 0);
}
inline QColor clWhite() {
  return QColor(255, 255, 255);
}
inline QColor clBlack() {
  return QColor(0, 0, 0);
}
// A classic active title-bar blue; the desktop's own one is not available to us.
inline QColor clActiveCaption() {
  return QColor(10, 36, 106);
}

// A control's own colour for `role`, in the active and inactive groups only: once the
// control is disabled the style's disabled look shows, as it does for every other.
void SetControlColor(QPalette& palette, QPalette::ColorRole role, const QColor& color);

// Colours of the desktop's scheme, from the application palette.
QColor clHighlight();
QColor clBtnFace();
QColor clWindowText();

}  // namespace korvel
