// The waits of the serial port backend, with the reason for each.
#pragma once

#include <chrono>

namespace korvel::timing {

// A one-byte read gives up after this long when no byte comes.
inline constexpr std::chrono::milliseconds kReadWait{1};
// A write gives up when the port takes no bytes for this long (a peer that stopped reading).
inline constexpr std::chrono::milliseconds kWriteLimit{1000};

}  // namespace korvel::timing
