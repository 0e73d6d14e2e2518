// The operations' own pauses and the outcome tones, with the reason for each.
#pragma once

#include <chrono>

#include "platform/tone.h"

namespace korvel::timing {

using std::chrono::milliseconds;

// Pause that opens every attempt of an operation, so the module is idle again.
inline constexpr milliseconds kAttemptPause{50};
// Gap between the presence check and the clear command, while the module settles.
inline constexpr milliseconds kClearGap{100};
// How long a card identifier flashes the message panel red.
inline constexpr milliseconds kCardFlash{300};

// Outcome tones: high for success, low for failure, long enough to hear at a bench.
inline constexpr ToneFrequency kSuccessTone{1000};
inline constexpr ToneFrequency kFailureTone{300};
inline constexpr ToneDuration kOutcomeTone{300};

}  // namespace korvel::timing
