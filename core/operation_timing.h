// The operations' own pauses and the outcome tones, with the reason for each.
#pragma once

#include <cstdint>

namespace korvel::timing {

// Pause that opens every attempt of an operation, so the module is idle again.
inline constexpr std::uint32_t kAttemptPauseMs = 50;
// Gap between the presence check and the clear command, while the module settles.
inline constexpr std::uint32_t kClearGapMs = 100;
// How long a card identifier flashes the message panel red.
inline constexpr std::uint32_t kCardFlashMs = 300;

// Outcome tones: high for success, low for failure, long enough to hear at a bench.
inline constexpr std::uint32_t kSuccessToneHz = 1000;
inline constexpr std::uint32_t kFailureToneHz = 300;
inline constexpr std::uint32_t kToneMs = 300;

}  // namespace korvel::timing
