// The pauses of the operations and the window, with the reason for each.
#pragma once

#include <cstdint>

namespace korvel::timing {

// Pause that opens every attempt of an operation, so the module is idle again.
inline constexpr std::uint32_t kAttemptPauseMs = 50;
// Gap between the presence check and the clear command, while the module settles.
inline constexpr std::uint32_t kClearGapMs = 100;
// How long a card identifier flashes the message panel red.
inline constexpr std::uint32_t kCardFlashMs = 300;
// Blink period of the status lamp while scanning.
inline constexpr std::uint32_t kBusyBlinkMs = 200;

// Outcome tones.
inline constexpr std::uint32_t kSuccessToneHz = 1000;
inline constexpr std::uint32_t kFailureToneHz = 300;
inline constexpr std::uint32_t kToneMs = 300;

}  // namespace korvel::timing
