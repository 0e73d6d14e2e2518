// Line settings such as "19200,e,8,1": our own parser standing in for the
// platform's, their text form, and their termios form (POSIX builds only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct termios;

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

// "19200,e,8,1": lower-case parity, the form the parser reads back.
std::string LineSettingText(const LineSetting& setting);

// Makes `tio` a binary-safe raw line with the setting's four values; false, and
// `tio` as it was, when the platform lacks the speed or the parity kind.
bool ToTermios(const LineSetting& setting, termios& tio);

// What a termios holds. A pty clears PARENB, so parity is told by INPCK, PARODD
// and CMSPAR, which survive; nothing when the speed is not a standard rate.
std::optional<LineSetting> LineSettingFromTermios(const termios& tio);

}  // namespace korvel
