// Windows icon files (.ico) from the drawn icon: one 32-bit image with alpha per size,
// for the Windows program's resources.
#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace korvel {

// An icon file holding `images` (square, up to 256 pixels), each as a 32-bit DIB with
// its alpha channel and a mask for the transparent pixels.
QByteArray IcoFile(const std::vector<QImage>& images);

}  // namespace korvel
