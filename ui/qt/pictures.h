// The window's pictures, rendered from their one description (core/button_pictures.h) at
// whatever scale the screen asks for, and the application icon, drawn here.
#pragma once

#include <QIcon>
#include <QImage>
#include <vector>

#include "core/button_pictures.h"

namespace korvel {

// A picture as its button shows it, or its greyed twin.
enum class PictureLook { Normal, Greyed };

// `picture` drawn at `scale` device pixels a layout pixel, with that device pixel ratio.
// The word pictures need the application's fonts.
QImage PictureImage(Picture picture, qreal scale = 1.0, PictureLook look = PictureLook::Normal);

// Square sizes of the application icon.
std::vector<int> ApplicationIconSizes();
// The icon drawn at `size` pixels, with alpha.
QImage ApplicationIconImage(int size);
// All sizes in one icon.
QIcon ApplicationIcon();

}  // namespace korvel
