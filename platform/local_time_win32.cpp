#include "platform/local_time.h"

namespace korvel {

// The C runtime's tm has no offset: it is the local calendar read back as if it were UTC.
LocalTime ToLocalTime(std::time_t seconds) {
  LocalTime local;
  ::localtime_s(&local.calendar, &seconds);
  std::tm copy = local.calendar;
  local.offsetSeconds = static_cast<long>(::_mkgmtime(&copy) - seconds);
  return local;
}

}  // namespace korvel
