// A line setting as the simulated module holds it, and as it reads the one the
// tool applied to the pseudo-terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct termios;

namespace korvel::sim {

struct LineSetting {
  std::uint32_t baud = 19200;
  char parity = 'e';  // 'n', 'e' or 'o'
  int dataBits = 8;
  bool twoStopBits = false;  // "1.5" and "2" both mean two stop bits on the line

  // "19200,e,8,1"
  std::string Text() const;

  // Whether a module at this setting hears a tool at `other`. A Linux pty
  // forces 8 data bits whatever the tool asks, so data bits are left out.
  bool Matches(const LineSetting& other) const;

  bool operator==(const LineSetting&) const = default;
};

// "baud,parity,data,stop" with parity n/e/o (either case), data 5-8, stop 1, 1.5
// or 2 and a standard baud rate; nullopt for anything else.
std::optional<LineSetting> ParseLineSetting(std::string_view text);

// What a tool applied to a pty, read back from its termios. A pty clears
// PARENB, so parity is told by INPCK and PARODD, which survive; nullopt when the
// speed is not a standard rate.
std::optional<LineSetting> LineSettingFromTermios(const termios& attributes);

}  // namespace korvel::sim
