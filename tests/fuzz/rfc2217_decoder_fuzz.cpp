// libFuzzer entry: the RFC 2217 decoder, fed what a device server may send.
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::ReportOrAbort("rfc2217 decoder",
                                     korvel::fuzz::CheckRfc2217Decoder({data, size}));
}
