// libFuzzer entry: what the line listener makes of a transaction's bytes.
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::ReportOrAbort("line heard", korvel::fuzz::CheckLineHeard({data, size}));
}
