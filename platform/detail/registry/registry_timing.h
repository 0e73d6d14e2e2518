// The waits of the registry file's writers, with the reason for each.
#pragma once

#include <chrono>

namespace korvel::timing {

// A registry write waits this long for another copy of the tool to finish its own write;
// a writer holds the lock for milliseconds, so a longer wait means a stuck process.
inline constexpr std::chrono::milliseconds kRegistryLockWait{2000};
// How often that wait tries the lock again.
inline constexpr std::chrono::milliseconds kRegistryLockPoll{5};

}  // namespace korvel::timing
