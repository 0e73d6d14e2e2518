// libFuzzer entry: the field cut over any reply, start and length.
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::ReportOrAbort("field cut", korvel::fuzz::CheckFieldCut({data, size}));
}
