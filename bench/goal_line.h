// One figure beside its goal, in the form bench/run_all.sh collects into its table:
//   GOAL<TAB>measure<TAB>value<TAB>goal<TAB>met|MISSED
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace korvel::bench {

// `relation` is "<=" or ">="; a figure that could not be measured (NaN) misses.
inline bool Goal(const std::string& measure, double value, const char* relation, double goal) {
  const bool atMost = std::string(relation) == "<=";
  const bool met = !std::isnan(value) && (atMost ? value <= goal : value >= goal);
  std::printf("GOAL\t%s\t%.2f\t%s %.2f\t%s\n", measure.c_str(), value, relation, goal,
              met ? "met" : "MISSED");
  return met;
}

}  // namespace korvel::bench
