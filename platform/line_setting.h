// Line settings such as "19200,e,8,1": our own parser standing in for the
// platform's, their text form, and their termios form (POSIX builds only).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct termios;

namespace korvel {

// The twelve line settings the tool knows, in the order of the window's list; the
// settings keep an index of it.
inline constexpr std::array<const char*, 12> LineSettingTable = {
    "4800,n,8,1",  "4800,e,8,1",  "9600,n,8,1",  "9600,e,8,1",  "19200,n,8,1",  "19200,e,8,1",
    "38400,n,8,1", "38400,e,8,1", "57600,n,8,1", "57600,e,8,1", "115200,n,8,1", "115200,e,8,1"};
// The line setting when none is known: a module's own until it is switched.
inline constexpr std::int32_t kDefaultLineSettingIndex = 5;
inline constexpr const char* kDefaultLineSetting =
    LineSettingTable[static_cast<std::size_t>(kDefaultLineSettingIndex)];

// The rates a line-setting text may name, slowest first; the termios form keeps one speed
// constant for each, in this order.
inline constexpr std::size_t kStandardBaudCount = 30;
std::span<const std::uint32_t> StandardBauds();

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
