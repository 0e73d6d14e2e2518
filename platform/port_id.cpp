/*
 * Builds the forms of a port's name from its number and reads the number back out of them. The
 * readers chain: the system form strips its prefix and hands on to the COMn form, which strips
 * "COM" and hands the digits to the decimal parser. A refusal at any stage comes back as nullopt.
 */
#include "platform/port_id.h"

#include <cctype>
#include <charconv>

namespace korvel {
namespace {

constexpr std::string_view kNamePrefix = "COM";
// Windows' prefix of a device name; before a port name it reaches every COMn, n > 9 too.
constexpr std::string_view kSystemPrefix = "\\\\.\\";

}  // namespace

std::string PortId::SystemName() const {
  return std::string(kSystemPrefix) + ValueName();
}

std::string PortId::ValueName() const {
  return std::string(kNamePrefix) + std::to_string(number_);
}

std::string PortId::DisplayName() const {
  return HasNumber() || device_.empty() ? ValueName() : device_;
}

std::optional<std::int32_t> PortId::NumberOfName(std::string_view text) {
  // A bare "COM" stops here, so `digits` below has at least one character for front().
  if (text.size() <= kNamePrefix.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kNamePrefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != kNamePrefix[i]) {
      return std::nullopt;
    }
  }
  const std::string_view digits = text.substr(kNamePrefix.size());
  if (digits.front() == '0') {
    return std::nullopt;
  }
  return NumberOfText(digits);
}

std::optional<std::int32_t> PortId::NumberOfSystemName(std::string_view text) {
  if (!text.starts_with(kSystemPrefix)) {
    return std::nullopt;
  }
  return NumberOfName(text.substr(kSystemPrefix.size()));
}

std::optional<std::int32_t> PortId::NumberOfText(std::string_view text) {
  std::int32_t n = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, n);
  // "5x" fails because parsing stops before the end, a number beyond 32 bits sets `error`, and
  // "-1" parses but is refused as negative.
  if (text.empty() || error != std::errc() || stop != end || n < 0) {
    return std::nullopt;
  }
  return n;
}

std::string PortRangeName(std::int32_t first, std::int32_t last) {
  return PortId::Com(first).ValueName() + "-" + PortId::Com(last).ValueName();
}

}  // namespace korvel
