/*
 * Copies argv after the program's name; argc 0 returns early, as argv + 1 would lie past the end.
 */
#include "platform/program_arguments.h"

namespace korvel {

std::optional<std::vector<std::string>> ProgramArguments(int argc, char** argv) {
  if (argc < 1)
    return std::vector<std::string>();
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace korvel
