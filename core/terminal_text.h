// Text for a terminal: what a module sends must not reach it as control sequences.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

// `utf8` with every control character written out: C0 and DEL as "\x1B", C1 (U+0080-U+009F)
// as "\u009B", and a backslash doubled so that the forms stay readable. A module's text with
// ESC or CSI in it would otherwise retitle, clear or reprogram the user's terminal.
std::string TerminalText(std::string_view utf8);

}  // namespace korvel
