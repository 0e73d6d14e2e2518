// The system clock's time as the local calendar shows it, for time stamps.
#pragma once

#include <ctime>

namespace korvel {

struct LocalTime {
  std::tm calendar{};
  long offsetSeconds = 0;  // east of UTC
};

LocalTime ToLocalTime(std::time_t seconds);

}  // namespace korvel
