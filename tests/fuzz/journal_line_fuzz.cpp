// libFuzzer entry: one journal line, read whole, member by member and as printed.
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::ReportOrAbort("journal line", korvel::fuzz::CheckJournalLine({data, size}));
}
