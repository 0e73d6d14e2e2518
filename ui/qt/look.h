// Fonts and colours of the main window. The window was laid out for "MS Sans Serif"
// and "Times New Roman" and a Windows colour scheme; these are the nearest we have.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "core/form_controls.h"

namespace korvel {

// Stand-in for "MS Sans Serif" at a character height of `pixelSize`.
QFont SansSerifFont(int pixelSize, bool bold);
// Stand-in for "Times New Roman".
QFont SerifFont(int pixelSize, bool bold);
// The stand-in for a font of the layout.
QFont FontOf(const FontSpec& font);

// A colour of the layout: the fixed ones as they are, the scheme's from the
// application palette, except the title-bar blue the desktop does not give us.
QColor ToQColor(Colour colour);

// A control's own colour for `role`, in the active and inactive groups only: once the
// control is disabled the style's disabled look shows, as it does for every other.
void SetControlColor(QPalette& palette, QPalette::ColorRole role, const QColor& color);

}  // namespace korvel
