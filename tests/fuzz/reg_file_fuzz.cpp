// libFuzzer entry: the .reg parser and its writer's round trip.
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::ReportOrAbort(".reg round trip",
                                     korvel::fuzz::CheckRegFileRoundTrip({data, size}));
}
