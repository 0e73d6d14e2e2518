// A colour as the window's pictures and layout give it, whatever toolkit paints it.
#pragma once

#include <cstdint>

namespace korvel {

struct Rgb {
  std::uint8_t red, green, blue;
  constexpr bool operator==(const Rgb&) const = default;
};

}  // namespace korvel
