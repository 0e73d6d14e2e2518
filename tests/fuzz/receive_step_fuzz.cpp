// libFuzzer entry: the receive step and the reply check.
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::ReportOrAbort("receive step", korvel::fuzz::CheckReceiveStep({data, size}));
}
