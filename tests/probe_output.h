// Reading what korvel-demo-probe prints: one "key: value" line per fact.
#pragma once

#include <string>

namespace korvel::test {

// The value after "key: " on its line of the probe's output; "" when absent.
inline std::string ProbeLine(const std::string& out, const std::string& key) {
  const auto start = out.find(key + ": ");
  if (start == std::string::npos)
    return {};
  const auto from = start + key.size() + 2;
  return out.substr(from, out.find('\n', from) - from);
}

}  // namespace korvel::test
