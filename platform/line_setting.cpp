/*
 * Turns a text of four comma-separated fields into a LineSetting and back. ParseLineSetting cuts
 * the text first, then gives each field to its own parser; a setting comes out only if all four
 * accept theirs, so a caller never sees a half-filled one. The table of rates is shared: ParseBaud
 * checks against it, and StandardBauds hands it out as a span. Nothing here keeps state between
 * calls.
 */
#include "platform/line_setting.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <vector>

namespace korvel {

namespace {

// The rates every Linux serial driver names with a Bxxx constant, and so the rates a
// line-setting text may name on every platform.
constexpr std::array<std::uint32_t, kStandardBaudCount> kStandardBauds = {
    50,     75,     110,     134,     150,     200,     300,     600,     1200,    1800,
    2400,   4800,   9600,    19200,   38400,   57600,   115200,  230400,  460800,  500000,
    576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000,
};

// Cuts at every comma and keeps empty pieces, so "9600,,8,1" still has four fields and a trailing
// comma makes a fifth. The views point into `text` and last only as long as its characters do.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // For the last field `comma` is npos, and substr cuts the oversized count at the end of the
    // text: in "19200,e,8,1" the commas are at 5, 7 and 9, so the last piece starts at 10 and is
    // "1".
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) {
      return fields;
    }
    start = comma + 1;
  }
}

}  // namespace

std::span<const std::uint32_t> StandardBauds() {
  return kStandardBauds;
}

namespace {

std::optional<std::uint32_t> ParseBaud(std::string_view field) {
  std::uint32_t value = 0;
  const auto* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data(), end, value);
  // from_chars stops at the first character that is no digit, so `ptr` must have reached the end:
  // "9600x" fails there. The leading-zero test refuses "09600", which would otherwise pass as
  // 9600; empty() is asked first because front() needs a character.
  if (field.empty() || ec != std::errc() || ptr != end || field.front() == '0') {
    return std::nullopt;
  }
  if (std::find(kStandardBauds.begin(), kStandardBauds.end(), value) == kStandardBauds.end()) {
    return std::nullopt;
  }
  return value;
}

std::optional<Parity> ParseParity(std::string_view field) {
  if (field.size() != 1) {
    return std::nullopt;
  }
  switch (field.front()) {
    case 'n':
    case 'N':
      return Parity::None;
    case 'e':
    case 'E':
      return Parity::Even;
    case 'o':
    case 'O':
      return Parity::Odd;
    case 'm':
    case 'M':
      return Parity::Mark;
    case 's':
    case 'S':
      return Parity::Space;
    default:
      return std::nullopt;
  }
}

std::optional<int> ParseDataBits(std::string_view field) {
  if (field.size() != 1 || field.front() < '5' || field.front() > '8') {
    return std::nullopt;
  }
  return field.front() - '0';
}

std::optional<StopBits> ParseStopBits(std::string_view field) {
  if (field == "1") {
    return StopBits::One;
  }
  if (field == "1.5") {
    return StopBits::OnePointFive;
  }
  if (field == "2") {
    return StopBits::Two;
  }
  return std::nullopt;
}

char ParityLetter(Parity parity) {
  switch (parity) {
    case Parity::None:
      return 'n';
    case Parity::Even:
      return 'e';
    case Parity::Odd:
      return 'o';
    case Parity::Mark:
      return 'm';
    case Parity::Space:
      return 's';
  }
  // Reached only by a value outside the enum; ParseParity refuses the '?' in turn.
  return '?';
}

const char* StopBitsText(StopBits stopBits) {
  switch (stopBits) {
    case StopBits::One:
      return "1";
    case StopBits::OnePointFive:
      return "1.5";
    case StopBits::Two:
      return "2";
  }
  return "?";
}

}  // namespace

std::optional<LineSetting> ParseLineSetting(std::string_view text) {
  const auto fields = SplitFields(text);
  if (fields.size() != 4) {
    return std::nullopt;
  }
  const auto baud = ParseBaud(fields[0]);
  const auto parity = ParseParity(fields[1]);
  const auto dataBits = ParseDataBits(fields[2]);
  const auto stopBits = ParseStopBits(fields[3]);
  if (!baud || !parity || !dataBits || !stopBits) {
    return std::nullopt;
  }
  return LineSetting{*baud, *parity, *dataBits, *stopBits};
}

std::string LineSettingText(const LineSetting& setting) {
  // The string from to_string comes first so that each + joins text; two chars alone would add up
  // as integers.
  return std::to_string(setting.baud) + ',' + ParityLetter(setting.parity) + ',' +
         std::to_string(setting.dataBits) + ',' + StopBitsText(setting.stopBits);
}

}  // namespace korvel
