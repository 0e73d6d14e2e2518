// The words a command-line program was started with, as the UTF-8 text it works in.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvel {

// The arguments after the program's name, `argc` and `argv` as main got them. POSIX: argv
// as it is, the bytes the shell passed (UTF-8 in a UTF-8 locale). Windows: the command line
// the system keeps in UTF-16, split as the system splits it and converted here, so that no
// character reaches the program as the ANSI code page's look-alike of it ("３" as "3").
// Nothing when the command line cannot be read, or an argument is not text (a lone UTF-16
// surrogate), which no UTF-8 can hold.
std::optional<std::vector<std::string>> ProgramArguments(int argc, char** argv);

}  // namespace korvel
