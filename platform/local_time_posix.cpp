/*
 * Fills the calendar with localtime_r, then takes the offset it left in tm_gmtoff.
 */
#include "platform/local_time.h"

namespace korvel {

LocalTime ToLocalTime(std::time_t seconds) {
  LocalTime local;
  ::localtime_r(&seconds, &local.calendar);
  local.offsetSeconds = local.calendar.tm_gmtoff;
  return local;
}

}  // namespace korvel
