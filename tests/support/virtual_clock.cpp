#include "tests/support/virtual_clock.h"

namespace korvel::test {

std::vector<std::uint32_t> VirtualClock::OperationPauses() const {
  // The link's own pauses after each byte and block are 1 and 5 ms.
  constexpr std::uint32_t kShortestOperationPause = 50;
  std::vector<std::uint32_t> pauses;
  for (const std::uint32_t sleep : sleeps_) {
    if (sleep >= kShortestOperationPause)
      pauses.push_back(sleep);
  }
  return pauses;
}

}  // namespace korvel::test
