// The pictures of the window's buttons, rendered from the same description as the Linux
// window's (core/button_pictures.h) at the window's resolution, as icons with an alpha
// channel so the button face shows through.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "core/button_pictures.h"

namespace korvel::win32 {

struct IconDeleter {
  void operator()(HICON icon) const {
    if (icon != nullptr)
      DestroyIcon(icon);
  }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// `picture` drawn anew at `scale` device pixels a layout pixel.
IconHandle PictureIcon(Picture picture, double scale);

}  // namespace korvel::win32
