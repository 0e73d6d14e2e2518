// What the simulated module adds to the tool's line settings: their text form,
// the setting a module may hold, and the one a tool applied to the pty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/line_setting.h"

struct termios;

namespace korvel::sim {

// "19200,e,8,1"
std::string LineSettingText(const LineSetting& setting);

// Whether a module at `module` hears a tool at `tool`. A Linux pty forces 8
// data bits whatever the tool asks, so data bits are left out; "1.5" and "2"
// are both two stop bits on the line.
bool Matches(const LineSetting& module, const LineSetting& tool);

// A line setting the module can hold: one the tool's parser accepts, with
// parity n/e/o and a speed a pty reports, since no other could ever match.
std::optional<LineSetting> ParseModuleSetting(std::string_view text);

// What a tool applied to a pty, read back from its termios. A pty clears
// PARENB, so parity is told by INPCK and PARODD, which survive; nullopt when the
// speed is not a standard rate.
std::optional<LineSetting> LineSettingFromTermios(const termios& attributes);

}  // namespace korvel::sim
