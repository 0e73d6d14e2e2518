// The pauses and windows of the link floor, with the reason for each.
#pragma once

#include <chrono>
#include <cstdint>

namespace korvel::timing {

// Pause after each single byte written, so the module sees the bytes apart.
inline constexpr std::chrono::milliseconds kSendBytePause{1};
// Pause after the command text, written as one block.
inline constexpr std::chrono::milliseconds kSendBlockPause{5};
// A reply must complete within this window after the command has been sent.
inline constexpr std::chrono::milliseconds kReplyWindow{250};
// Hard end of a transaction whose peer streams bytes but never completes a frame.
inline constexpr std::chrono::milliseconds kStreamLimit{2000};
// While bytes stream without an idle read, the window still handles its messages this often.
inline constexpr std::chrono::milliseconds kStreamPump{50};

// The Clock counts whole milliseconds in 32 bits; every pause above fits.
constexpr std::uint32_t ClockMs(std::chrono::milliseconds duration) {
  return static_cast<std::uint32_t>(duration.count());
}

}  // namespace korvel::timing
