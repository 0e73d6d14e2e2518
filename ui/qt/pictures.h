// The window's pictures, rendered from their one description (core/button_pictures.h),
// and the application icon, drawn here.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <vector>

namespace korvel {

// 16 x 16: grey ring, lens checkered cyan and white, blue handle to the lower right.
QImage MagnifierPicture();
// 34 x 16: the characters 簡体 (Simplified Chinese) in red. Needs the application's fonts.
QImage SimplifiedChinesePicture();
// 34 x 16: the characters 繁體 (Traditional Chinese) in red.
QImage TraditionalChinesePicture();
// 16 x 16: an open door with a green arrow leading out.
QImage ExitPicture();
// The greyed twin of a picture, for a disabled button.
QImage GreyedPicture(const QImage& picture);

// Square sizes of the application icon.
std::vector<int> ApplicationIconSizes();
// The icon drawn at `size` pixels, with alpha.
QImage ApplicationIconImage(int size);
// All sizes in one icon.
QIcon ApplicationIcon();

}  // namespace korvel
