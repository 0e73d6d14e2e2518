// Our own parser for line-setting texts such as "19200,e,8,1", standing in for
// the platform's. Pure: it only reads the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel {

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OnePointFive, Two };

struct LineSetting {
  std::uint32_t baud = 0;
  Parity parity = Parity::None;
  int dataBits = 8;
  StopBits stopBits = StopBits::One;
  bool operator==(const LineSetting&) const = default;
};

// "baud,parity,data,stop": one of the standard baud rates, parity n/e/o/m/s
// (either case), data bits 5-8, stop bits 1, 1.5 or 2. Anything else, extra
// fields and blanks included, gives nothing.
std::optional<LineSetting> ParseLineSetting(std::string_view text);

}  // namespace korvel
