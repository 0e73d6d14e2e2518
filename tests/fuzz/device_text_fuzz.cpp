// libFuzzer entry: what the system says of a serial device, as text: a Windows hardware id, a
// sysfs attribute, /proc/locks (the first byte picks which).
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::ReportOrAbort("device text", korvel::fuzz::CheckDeviceText({data, size}));
}
