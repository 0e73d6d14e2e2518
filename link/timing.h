// Every pause and window of the tool in one place, with the reason for each.
#pragma once

#include <cstdint>

namespace korvel::timing {

// Pause after each single byte written, so the module sees the bytes apart.
inline constexpr std::uint32_t kSendBytePauseMs = 1;
// Pause after the command text, written as one block.
inline constexpr std::uint32_t kSendBlockPauseMs = 5;
// A one-byte read gives up after this long when no byte comes.
inline constexpr std::uint32_t kReadWaitMs = 1;
// A reply must complete within this window after the command has been sent.
inline constexpr std::uint32_t kReplyWindowMs = 250;
// Hard end of a transaction whose peer streams bytes but never completes a frame.
inline constexpr std::uint32_t kStreamLimitMs = 2000;
// While bytes stream without an idle read, the window still handles its messages this often.
inline constexpr std::uint32_t kStreamPumpMs = 50;
// A write gives up when the port takes no bytes for this long (a peer that stopped reading).
inline constexpr std::uint32_t kWriteLimitMs = 1000;

// A registry write waits this long for another copy of the tool to finish its own write;
// a writer holds the lock for milliseconds, so a longer wait means a stuck process.
inline constexpr std::uint32_t kRegistryLockWaitMs = 2000;
// How often that wait tries the lock again.
inline constexpr std::uint32_t kRegistryLockPollMs = 5;

}  // namespace korvel::timing
