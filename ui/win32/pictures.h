// The pictures of the window's buttons, rendered from the same description as the Linux
// window's (core/button_pictures.h), as icons with an alpha channel so the button face
// shows through.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace korvel::win32 {

struct IconDeleter {
  void operator()(HICON icon) const {
    if (icon != nullptr)
      DestroyIcon(icon);
  }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// 16 x 16: grey ring, lens checkered cyan and white, blue handle to the lower right.
IconHandle MagnifierPicture();
// 34 x 16: the characters 簡体 (Simplified Chinese) in red.
IconHandle SimplifiedChinesePicture();
// 34 x 16: the characters 繁體 (Traditional Chinese) in red.
IconHandle TraditionalChinesePicture();
// 16 x 16: an open door with a green arrow leading out.
IconHandle ExitPicture();

}  // namespace korvel::win32
