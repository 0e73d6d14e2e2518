// One figure beside its goal, in the form bench/run_all.sh collects into its table:
//   GOAL<TAB>measure<TAB>value<TAB>goal<TAB>met|MISSED
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace korvel::bench {

// `relation` is "<=" or ">="; a figure that could not be measured (NaN) misses. Shown with
// `decimals` places, enough to tell a ratio just over its goal from one just under.
inline bool Goal(const std::string& measure, double value, const char* relation, double goal,
                 int decimals = 2) {
  const bool atMost = std::string(relation) == "<=";
  const bool met = !std::isnan(value) && (atMost ? value <= goal : value >= goal);
  std::printf("GOAL\t%s\t%.*f\t%s %.*f\t%s\n", measure.c_str(), decimals, value, relation, decimals,
              goal, met ? "met" : "MISSED");
  return met;
}

}  // namespace korvel::bench
