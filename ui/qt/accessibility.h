// What assistive technology (a screen reader, UI automation over AT-SPI) reads from
// the controls that paint themselves: the panels as static text, the lamp's colour
// in words.
#pragma once

#include <QString>

class QColor;

namespace korvel {

// Makes the custom controls accessible; safe to call more than once.
void InstallAccessibility();

// The lamp's colour in words: "red", "yellow", "white", or its #rrggbb name.
QString LampColorName(const QColor& color);

}  // namespace korvel
