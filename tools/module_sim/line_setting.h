// What the simulated module adds to the tool's line settings: the setting a
// module may hold, and whether it hears the one a tool applied to the pty.
#pragma once

#include <optional>
#include <string_view>

#include "platform/line_setting.h"

namespace korvel::sim {

// The text form lives with the parser; the simulator's callers still find it here.
using korvel::LineSettingText;

// Whether a module at `module` hears a tool at `tool`. A Linux pty forces 8
// data bits whatever the tool asks, so data bits are left out; "1.5" and "2"
// are both two stop bits on the line.
bool Matches(const LineSetting& module, const LineSetting& tool);

// A line setting the module can hold: one the tool's parser accepts, with
// parity n/e/o and a speed a pty reports, since no other could ever match.
std::optional<LineSetting> ParseModuleSetting(std::string_view text);

}  // namespace korvel::sim
