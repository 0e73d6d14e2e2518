#include <algorithm>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "link/frame.h"
#include "tests/fuzz/fuzz_checks.h"

namespace korvel::fuzz {

namespace {

std::int32_t SignedPair(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
}

// The cut as the reply fields are defined: at most `length` characters from
// 1-based `start`, fewer where the reply ends sooner, none where it is shorter
// than `start`; nothing at all for a start below 1 or a negative length.
std::optional<std::string> CheckCut(std::string_view reply, std::int32_t start, std::int32_t length,
                                    const std::string& field) {
  std::size_t expected = 0;
  if (start >= 1 && length >= 0 && reply.size() >= static_cast<std::size_t>(start)) {
    expected = std::min(static_cast<std::size_t>(length), reply.size() - (start - 1));
  }
  if (field.size() != expected) {
    return "cut of " + std::to_string(length) + " from " + std::to_string(start) + " over " +
           std::to_string(reply.size()) + " characters gave " + std::to_string(field.size());
  }
  if (expected > 0 && reply.substr(static_cast<std::size_t>(start) - 1, expected) != field) {
    return "the cut is not the reply's own characters at its position";
  }
  return std::nullopt;
}

// The four named fields of a reply taken as LastReply.
std::optional<std::string> CheckNamedFields(std::string_view reply) {
  struct Named {
    std::string field;
    std::int32_t start;
    std::int32_t length;
  };
  const Named named[] = {{SerialNumber(reply), 5, 8},
                         {VersionText(reply), 5, 16},
                         {CustomerText(reply), 5, 30},
                         {CardId(reply), 7, 8}};
  for (const Named& n : named) {
    if (auto problem = CheckCut(reply, n.start, n.length, n.field)) {
      return "named field: " + *problem;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckFieldCut(Input input) {
  if (input.size() < 4) {
    return std::nullopt;
  }
  const std::int32_t start = SignedPair(input[0], input[1]);
  const std::int32_t length = SignedPair(input[2], input[3]);
  const std::string_view reply(reinterpret_cast<const char*>(input.data() + 4), input.size() - 4);
  if (auto problem = CheckCut(reply, start, length, CutField(reply, start, length))) {
    return problem;
  }
  // The same bytes off the line: every frame they complete becomes a LastReply.
  ReceiveState state;
  for (const char byte : reply) {
    if (state.Step(static_cast<std::uint8_t>(byte), kModuleLead)) {
      if (auto problem = CheckNamedFields(state.Text())) {
        return problem;
      }
    }
  }
  return CheckNamedFields(reply);
}

}  // namespace korvel::fuzz
