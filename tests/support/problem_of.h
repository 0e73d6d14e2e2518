// What a write's result says in words, for tests that compare it with the text they expect.
#pragma once

#include <string>

namespace korvel::test {

// The problem a settings, journal or port map write failed with; "" when it was done.
template <typename Result>
std::string ProblemOf(const Result& result) {
  return result ? std::string() : result.error().problem;
}

}  // namespace korvel::test
