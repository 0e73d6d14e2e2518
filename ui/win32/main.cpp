// KORVEL V5 Tools for Windows: the main window, or with --rack the rack window. Any other
// argument is ignored.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/program_arguments.h"
#include "ui/win32/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  // The command line as the system keeps it, in UTF-16: never through the ANSI code page.
  const std::optional<std::vector<std::string>> arguments = korvel::ProgramArguments(0, nullptr);
  if (arguments && std::find(arguments->begin(), arguments->end(), "--rack") != arguments->end())
    return korvel::win32::RunRackApplication(showCommand);
  return korvel::win32::RunApplication(showCommand);
}
