/*
 * Prints a broken property to stderr and aborts the process, or returns 0 when there is none.
 */
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_checks.h"

namespace korvel::fuzz {

int ReportOrAbort(const char* target, const std::optional<std::string>& problem) {
  if (problem) {
    std::fprintf(stderr, "%s: %s\n", target, problem->c_str());
    std::abort();
  }
  return 0;
}

}  // namespace korvel::fuzz
