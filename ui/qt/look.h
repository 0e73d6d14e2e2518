// Fonts and colours of the main window. The window was laid out for "MS Sans Serif"
// and "Times New Roman" and a Windows colour scheme; core/window_look.h says which faces
// stand in for them and how the scheme's colours are taken, this reads them from Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <cstdint>

#include "core/form_controls.h"

namespace korvel {

// A font of the layout for texts of `languageIndex`: its faces in their order, Chinese
// characters taken from the language's faces.
QFont FontOf(const FontSpec& font, std::int32_t languageIndex);

// A colour of the layout: the fixed ones as they are, the scheme's from the application
// palette, except the title-bar blue the desktop does not give us.
QColor ToQColor(Colour colour);

// A control's own colour for `role`, in the active and inactive groups only: once the
// control is disabled the style's disabled look shows, as it does for every other.
void SetControlColor(QPalette& palette, QPalette::ColorRole role, const QColor& color);

}  // namespace korvel
