// The window's own timing.
#pragma once

#include <chrono>

namespace korvel::win32 {

// Blink period of the status lamp while scanning: fast enough to read as busy.
inline constexpr std::chrono::milliseconds kBusyBlink{200};

}  // namespace korvel::win32
